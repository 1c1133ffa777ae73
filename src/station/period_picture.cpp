/*
 * Draws a grid's mean powers as an indexed-colour picture with a header, two axes and a colour
 * bar. DrawPeriodPicture takes the geometry from LayoutFor, sizes the image by it and by the
 * header's text, and sets the palette and the background before the helpers draw over them. The
 * helpers share one PictureLayout, whose DataY puts the lowest row at the bottom. The frequency
 * labels are worked out twice from the same inputs, first for the left margin's width and then for
 * drawing, so the two agree.
 */
#include "station/period_picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace talven::station {

namespace {

constexpr int kMargin = 6;
constexpr int kTickLength = 4;
constexpr int kHeaderHeight = 2 * kLargeCharHeight + 3 * kMargin / 2;
constexpr int kGapMarkHeight = 3;
// The room under the frame's line, from the top: gap marks, ticks, two pixels of space, the labels
// and the margin. DrawData and DrawTimeAxis place things by the same terms, so these must change
// together.
constexpr int kAxisHeight = kGapMarkHeight + kTickLength + 2 + kSmallCharHeight + kMargin;
constexpr int kBarWidth = 12;
constexpr int kBarLabelChars = 5;  // "-123" and a space
constexpr int kLeastLabelSpacingPx = 20;
constexpr int kLeastMinuteLabelSpacingPx = 48;
constexpr int kLeastTickSpacingPx = 3;

// The interface colours follow the levels: with 200 levels kText is index 201. With the full
// kMostLevels of 251 the last of the five colours is 255, the most a byte holds.
uint8_t Ui(const Palette& palette, UiColour colour) {
  return static_cast<uint8_t>(palette.levels.size() + static_cast<size_t>(colour));
}

std::tm UtcParts(int64_t utc_us) {
  // Integer division rounds towards zero, so times before 1970 are shifted first to round down: -1
  // us becomes -1'000'000 / 1'000'000 = -1, the second it lies in, and not 0.
  const auto seconds =
      static_cast<std::time_t>(utc_us >= 0 ? utc_us / 1'000'000 : (utc_us - 999'999) / 1'000'000);
  std::tm parts{};
  // The _r form fills the caller's struct and not a shared static one, so calls from several
  // threads do not disturb each other.
  gmtime_r(&seconds, &parts);
  return parts;
}

// The label step in hertz: 1, 2 or 5 times a power of ten, the smallest that keeps labels apart.
double FrequencyStepHz(double bin_hz) {
  // With bins of 1.5 Hz, 10 Hz is 6.7 pixels and 20 Hz is 13.3, both too close, so the step is 50
  // Hz at 33.3. The loop has no other end than a step that is wide enough, so bin_hz must be a
  // positive number.
  for (double decade = 1.0;; decade *= 10.0) {
    for (const double step : {1.0, 2.0, 5.0}) {
      if (step * decade / bin_hz >= kLeastLabelSpacingPx) return step * decade;
    }
  }
}

std::string FrequencyLabel(double audio_hz, const PictureStyle& style) {
  if (style.dial_hz) return RadioFrequencyText(*style.dial_hz + audio_hz);
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", audio_hz);
  return text;
}

struct FrequencyLabelSet {
  std::vector<std::pair<double, std::string>> labels;  // row (fractional) and text
  int widest_px = 0;
};

FrequencyLabelSet FrequencyLabels(const AnalysisPlan& plan, int rows, const PictureStyle& style) {
  FrequencyLabelSet set;
  const double step = FrequencyStepHz(plan.bin_hz);
  const double low = plan.RowHz(0);
  const double high = plan.RowHz(rows - 1);
  // Starts at the first multiple of the step at or above the lowest row. The small tolerance keeps
  // a label that falls on the top row in spite of rounding.
  for (double hz = std::ceil(low / step) * step; hz <= high + 1e-9; hz += step) {
    std::string text = FrequencyLabel(hz, style);
    set.widest_px = std::max(set.widest_px, TextWidth(text));
    // A label need not fall on a bin: 1000 Hz with 1.5 Hz bins and first_bin 600 is row 66.67,
    // which DrawFrequencyAxis rounds to row 67.
    set.labels.emplace_back(hz / plan.bin_hz - plan.first_bin, std::move(text));
  }
  return set;
}

// Minutes between labels on the time axis, and between ticks.
int MinutesBetween(double column_seconds, int least_px) {
  // Each choice divides a day, so the labels fall on the same clock times every day. With 2 s
  // columns one minute is 30 pixels: enough for ticks, while labels, which need 48, come every 2
  // minutes.
  for (const int minutes : {1, 2, 5, 10, 15, 30, 60, 120, 180, 360, 720, 1440}) {
    if (minutes * 60.0 / column_seconds >= least_px) return minutes;
  }
  return 1440;
}

int LevelOf(double power, const LevelScale& scale, int levels) {
  // With a floor of -100 dB, a range of 40 dB and 200 levels, -90 dB is a share of 0.25 and so
  // level 50. A power at the very top of the range gives 200, which the clamp brings back to 199.
  const double share = (PowerDb(power) - scale.floor_db) / scale.range_db;
  return std::clamp(static_cast<int>(std::floor(share * levels)), 0, levels - 1);
}

void DrawData(IndexedImage& image, const PictureLayout& layout, const PeriodGrid& grid,
              const Palette& palette, const LevelScale& scale) {
  const int levels = static_cast<int>(palette.levels.size());
  for (int column = 0; column < grid.Columns(); ++column) {
    const int x = layout.data_left + column;
    if (!grid.HasData(column)) {
      for (int row = 0; row < grid.Rows(); ++row) {
        const int y = layout.DataY(row);
        // Every sixth diagonal takes the axis colour. As x and y are the picture's own, the
        // stripes run on unbroken across neighbouring empty columns.
        image.Set(x, y, (x + y) % 6 == 0 ? Ui(palette, UiColour::kAxis) : Ui(palette, UiColour::kNoData));
      }
      // The row just under the data belongs to the frame's line, so the mark starts one below it.
      image.FillRect(x, layout.data_top + layout.rows + 1, 1, kGapMarkHeight,
                     Ui(palette, UiColour::kGapMark));
      continue;
    }
    for (int row = 0; row < grid.Rows(); ++row)
      image.Set(x, layout.DataY(row),
                static_cast<uint8_t>(LevelOf(grid.MeanPower(column, row), scale, levels)));
  }
}

void DrawTimeAxis(IndexedImage& image, const PictureLayout& layout, const PeriodGrid& grid, uint8_t axis,
                  uint8_t text) {
  const double column_seconds = static_cast<double>(grid.ColumnUs()) / 1e6;
  const int label_minutes = MinutesBetween(column_seconds, kLeastMinuteLabelSpacingPx);
  const int tick_minutes = MinutesBetween(column_seconds, kLeastTickSpacingPx);
  const int tick_top = layout.data_top + layout.rows + 1 + kGapMarkHeight;
  constexpr int64_t kMinuteUs = 60'000'000;
  // Rounds the start up to a whole minute: a period from 10:00:30 gets its first possible tick at
  // 10:01.
  const int64_t first_minute = (grid.StartUs() + kMinuteUs - 1) / kMinuteUs * kMinuteUs;
  // The end is included, so the period's closing minute can have its tick too. When the column
  // divides the period, that tick stands one pixel right of the last column.
  for (int64_t minute = first_minute; minute <= grid.EndUs(); minute += kMinuteUs) {
    // Minutes are counted from the epoch and not from the period's start, so labels 10 minutes
    // apart stand at :00, :10 and so on wherever the period begins.
    const auto minute_number = minute / kMinuteUs;
    if (minute_number % tick_minutes != 0) continue;
    const auto x = layout.data_left + static_cast<int>((minute - grid.StartUs()) / grid.ColumnUs());
    const bool labelled = minute_number % label_minutes == 0;
    image.FillRect(x, tick_top, 1, labelled ? kTickLength : kTickLength / 2, axis);
    if (labelled) {
      const std::string label = UtcMinuteText(minute);
      // Centres the label on its tick, then shifts it inwards where it would run over the
      // picture's edge.
      const int left = std::clamp(x - TextWidth(label) / 2, 0, image.width - TextWidth(label));
      DrawText(image, left, tick_top + kTickLength + 2, label, text, false);
    }
  }
}

void DrawFrequencyAxis(IndexedImage& image, const PictureLayout& layout, const FrequencyLabelSet& labels,
                       uint8_t axis, uint8_t text) {
  for (const auto& [row, label] : labels.labels) {
    const int y = layout.DataY(static_cast<int>(std::lround(row)));
    image.FillRect(layout.data_left - kTickLength - 1, y, kTickLength, 1, axis);
    DrawText(image, layout.data_left - kTickLength - 3 - TextWidth(label), y - kSmallCharHeight / 2, label,
             text, false);
  }
}

void DrawColourBar(IndexedImage& image, const PictureLayout& layout, const Palette& palette,
                   const LevelScale& scale) {
  const int left = layout.data_left + layout.columns + 2 * kMargin;
  const int levels = static_cast<int>(palette.levels.size());
  for (int y = 0; y < layout.rows; ++y) {
    // Spreads the levels over the bar's height: 200 levels on 400 rows are two pixels each, while
    // on 100 rows every second level is left out.
    const int level = std::min(levels - 1, y * levels / layout.rows);
    image.FillRect(left, layout.DataY(y), kBarWidth, 1, static_cast<uint8_t>(level));
  }
  // Labels at whole multiples of 5 or 10 dB.
  const double step = scale.range_db / std::max(1, layout.rows / kLeastLabelSpacingPx) > 5.0 ? 10.0 : 5.0;
  // The step is 10 dB where 5 dB would crowd the labels. A floor of -103 dB with a range of 40 dB
  // on 200 rows gives 40 / 10 = 4, so the step stays 5 and the labels run from -100 to -65.
  for (double db = std::ceil(scale.floor_db / step) * step; db <= scale.floor_db + scale.range_db + 1e-9;
       db += step) {
    // Scaled by rows - 1, so the floor falls on the bottom row and the top of the range on the
    // highest one.
    const int row = static_cast<int>(std::lround((db - scale.floor_db) / scale.range_db * (layout.rows - 1)));
    const int y = layout.DataY(row);
    image.FillRect(left + kBarWidth, y, 3, 1, Ui(palette, UiColour::kAxis));
    char text[16];
    std::snprintf(text, sizeof text, "%.0f", db);
    DrawText(image, left + kBarWidth + 5, y - kSmallCharHeight / 2, text, Ui(palette, UiColour::kText),
             false);
  }
  DrawText(image, left, kHeaderHeight - 2, "dB", Ui(palette, UiColour::kText), false);
}

}  // namespace

std::string RadioFrequencyText(double hz) {
  // Rounding to whole hertz comes before the split, so that a carry reaches the megahertz: 999
  // 999.6 Hz becomes "1.000 000".
  const auto whole = static_cast<long long>(std::llround(hz));
  char text[48];
  std::snprintf(text, sizeof text, "%lld.%03lld %03lld", whole / 1'000'000, whole / 1000 % 1000,
                whole % 1000);
  return text;
}

std::string UtcDateText(int64_t utc_us) {
  const std::tm parts = UtcParts(utc_us);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
  return text;
}

std::string UtcMinuteText(int64_t utc_us) {
  const std::tm parts = UtcParts(utc_us);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", parts.tm_hour, parts.tm_min);
  return text;
}

PictureLayout LayoutFor(const PeriodGrid& grid, const AnalysisPlan& plan, const PictureStyle& style) {
  PictureLayout layout;
  layout.columns = grid.Columns();
  layout.rows = grid.Rows();
  // DrawFrequencyAxis starts a label 7 pixels plus its width left of the data, so the 8 kept here
  // leave the widest one starting at x = kMargin + 1.
  layout.data_left = kMargin + FrequencyLabels(plan, grid.Rows(), style).widest_px + kTickLength + 4;
  layout.data_top = kHeaderHeight + kSmallCharHeight + kMargin;
  // The terms right of the data repeat DrawColourBar's offsets: two margins, the bar, 5 pixels of
  // space and the labels.
  layout.width =
      layout.data_left + layout.columns + 2 * kMargin + kBarWidth + 5 + kBarLabelChars * kCharWidth;
  layout.height = layout.data_top + layout.rows + 1 + kAxisHeight;
  return layout;
}

IndexedImage DrawPeriodPicture(const PeriodGrid& grid, const AnalysisPlan& plan, const PictureStyle& style,
                               const LevelScale& scale, const std::string& note) {
  Palette palette = *FindPalette(style.palette_name, kMostLevels);
  const PictureLayout layout = LayoutFor(grid, plan, style);

  // The header's lines may be wider than the data: the picture grows to hold them.
  const std::string when = UtcDateText(grid.StartUs()) + "  " + UtcMinuteText(grid.StartUs()) + "-" +
                           UtcMinuteText(grid.EndUs()) + " UTC" + (note.empty() ? "" : "  " + note);
  char detail[96];
  std::snprintf(detail, sizeof detail, "%.3g Hz x %.3g s", plan.bin_hz, plan.column_seconds);
  // The time and the detail share the header's second line, at least two characters apart, while
  // the title has the first to itself.
  const int header_px =
      kMargin + std::max(TextWidth(style.title), TextWidth(when) + 2 * kCharWidth + TextWidth(detail));
  IndexedImage image(std::max(layout.width, header_px + kMargin), layout.height, 0);
  image.palette = palette.levels;
  // The palette must have its full size before set_ui writes to it by index.
  image.palette.resize(palette.levels.size() + static_cast<size_t>(UiColour::kCount));
  const auto set_ui = [&](UiColour colour, Rgb rgb) { image.palette[Ui(palette, colour)] = rgb; };
  set_ui(UiColour::kBackground, {16, 16, 16});
  set_ui(UiColour::kText, {240, 240, 240});
  set_ui(UiColour::kAxis, {150, 150, 150});
  set_ui(UiColour::kNoData, {48, 48, 48});
  set_ui(UiColour::kGapMark, {220, 40, 40});
  // The image starts out as index 0, which is a data level, so the background has to be filled in
  // before anything is drawn.
  std::fill(image.pixels.begin(), image.pixels.end(), Ui(palette, UiColour::kBackground));

  const uint8_t text = Ui(palette, UiColour::kText);
  const uint8_t axis = Ui(palette, UiColour::kAxis);
  DrawText(image, kMargin, kMargin / 2, style.title, text, true);
  DrawText(image, kMargin, kMargin / 2 + kLargeCharHeight + kMargin / 2, when, text, true);
  // Set from the image's right edge, which may lie beyond the layout's when the header made the
  // picture wider. The height puts the foot of the small characters level with that of the large
  // ones beside them.
  DrawText(image, image.width - kMargin - TextWidth(detail),
           kMargin / 2 + kLargeCharHeight + kMargin / 2 + kLargeCharHeight - kSmallCharHeight, detail, axis,
           false);

  DrawData(image, layout, grid, palette, scale);
  // The data's frame: the time axis under it and the frequency axis at its left.
  image.FillRect(layout.data_left, layout.data_top + layout.rows, layout.columns, 1, axis);
  // One pixel taller than the data, to fill the corner where it meets the line below.
  image.FillRect(layout.data_left - 1, layout.data_top, 1, layout.rows + 1, axis);
  DrawTimeAxis(image, layout, grid, axis, text);
  DrawFrequencyAxis(image, layout, FrequencyLabels(plan, grid.Rows(), style), axis, text);
  DrawText(image, kMargin, kHeaderHeight - 2, style.dial_hz ? "MHz" : "Hz", text, false);
  DrawColourBar(image, layout, palette, scale);
  return image;
}

}  // namespace talven::station
