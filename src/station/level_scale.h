#pragma once
#include <optional>

#include "station/period_grid.h"

namespace talven::station {

// The levels a picture's colours span, in dB relative to a full-scale sine.
struct LevelScale {
  double floor_db = -100.0;
  double range_db = 25.0;
};

// What --db-range and --db-floor ask: a fixed floor, or one that follows the noise.
struct LevelRequest {
  double range_db = 25.0;
  std::optional<double> floor_db;
};

// The share of a period's cells below the noise-following floor. Low enough that the noise shows as
// the palette's lower colours, and a signal over a tenth of the span and time moves it little.
inline constexpr double kNoiseFloorPercentile = 0.15;
// Power given for no power at all, so the logarithm stays finite.
inline constexpr double kSilenceDb = -200.0;

// The floor fixed, or at the low percentile of the power of the grid's columns with data: taken over
// the whole period, so it moves once a picture and a strong signal does not blank the picture.
LevelScale ChooseLevelScale(const PeriodGrid& grid, const LevelRequest& request);

double PowerDb(double power);

}  // namespace talven::station
