#pragma once
#include <optional>
#include <string>

#include "station/analysis_plan.h"
#include "station/indexed_image.h"
#include "station/level_scale.h"
#include "station/palettes.h"
#include "station/period_grid.h"

namespace talven::station {

// How pictures look: the station's own text, the receiver's dial, the colours and the level.
struct PictureStyle {
  std::string title;              // --title: call sign, locator, receiver, antenna
  std::optional<double> dial_hz;  // --dial: labels show dial + audio frequency
  std::string palette_name{kDefaultPalette};
  LevelRequest level;
};

// Where the data lies in the picture: column c of the grid is x = data_left + c, row r (counted from
// the lowest bin) is y = data_top + rows - 1 - r.
struct PictureLayout {
  int data_left = 0;
  int data_top = 0;
  int columns = 0;
  int rows = 0;
  int width = 0;
  int height = 0;
  int DataY(int row) const { return data_top + rows - 1 - row; }
};

// The colours besides the palette's levels, at the palette's end.
enum class UiColour : uint8_t { kBackground, kText, kAxis, kNoData, kGapMark, kCount };
// Levels a palette gets, leaving room for the interface colours in 256.
inline constexpr int kMostLevels = 256 - static_cast<int>(UiColour::kCount);

PictureLayout LayoutFor(const PeriodGrid& grid, const AnalysisPlan& plan, const PictureStyle& style);

// The period's picture: the header (title; the UTC date, the period's start and end; `note`, such
// as a stack's count), the data with time left to right and frequency bottom to top, minute ticks,
// frequency labels, and the colour bar with its dB values. Columns without data are hatched, with a
// mark under the time axis. The colours span `scale` (ChooseLevelScale).
IndexedImage DrawPeriodPicture(const PeriodGrid& grid, const AnalysisPlan& plan, const PictureStyle& style,
                               const LevelScale& scale, const std::string& note);

// "10.140 000" for 10 140 000 Hz: the radio frequency as stations label it, MHz to the hertz.
std::string RadioFrequencyText(double hz);
// "2024-03-01" and "10:10": the UTC date and time of a time in microseconds since the epoch.
std::string UtcDateText(int64_t utc_us);
std::string UtcMinuteText(int64_t utc_us);

}  // namespace talven::station
