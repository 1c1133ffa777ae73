/*
 * Turns the machine's clock into labels beside the current waterfall row. ClockTick and the second
 * press in TimeMarkKey both lead to DrawTimeLabel, which builds the text through FormatClock and
 * picks the edge and the tick by show_seconds_. That flag is true only while TimeMarkKey draws its
 * mark, so minute labels go to the left edge. The offset read by EnterTimeOffset changes the hour
 * of later labels, not the clock.
 */
#include "core/clock_labels.h"

#include <charconv>
#include <cstdlib>

namespace talven::core {

namespace {

constexpr int kHundredthsPerSecond = 100;
// The label stands in the nine screen rows just above the current row, given in the waterfall's rows.
constexpr int kLabelBottomBelowRow = display::kWaterfallTop - 1;
// Both ends are included, so 8 rows up from the bottom row makes nine.
constexpr int kLabelTopBelowRow = kLabelBottomBelowRow - 8;
constexpr int kLabelTextY = -1;
// The minute label at the left edge, its tick just right of it.
constexpr int kMinuteLabelX1 = 0;
constexpr int kMinuteLabelX2 = 30;
constexpr int kMinuteTickX1 = 31;
constexpr int kMinuteTickX2 = 41;
// The mark with seconds at the right edge, its tick just left of it.
constexpr int kMarkLabelX1 = 599;
constexpr int kMarkLabelX2 = 639;
constexpr int kMarkTickX1 = 588;
constexpr int kMarkTickX2 = 598;
constexpr int kLabelFontSize = 4;
// The hour offset is asked for in the menu's empty line, in white.
constexpr int kEntryX1 = 378;
constexpr int kEntryY1 = 30;
constexpr int kEntryX2 = 639;
constexpr int kEntryY2 = 38;
constexpr int kEntryColour = 15;
constexpr uint8_t kEnter = 13;

std::string ZeroFilled(std::string_view text) {
  std::string filled(text);
  for (char& character : filled)
    if (character == ' ') character = '0';
  return filled;
}

}  // namespace

void ClockLabels::Reset(int16_t minute_now) {
  last_minute_ = minute_now;
  time_offset_hours_ = 0;
  mark_stamp_ = kNoMark;
  show_seconds_ = false;
}

void ClockLabels::ClockTick() {
  const platform::DosDateTime now = machine_.Now();
  // A plain difference is enough, so the step from 59 to 0 gives a label too.
  if (now.minute != last_minute_) {
    DrawTimeLabel();
    last_minute_ = static_cast<int16_t>(now.minute);
  }
}

std::string ClockLabels::ClockText(int value) {
  std::string text = std::to_string(value);
  if (text.size() < 2) text.insert(0, 2 - text.size(), ' ');
  return text;
}

int ClockLabels::LabelHour(int clock_hour, int offset_hours) {
  // In C++ the remainder keeps the sign of the sum: hour 1 with offset -3 gives -2, which becomes
  // 22 below; hour 23 with offset 2 gives 1.
  const int hour = (clock_hour + offset_hours) % kHoursPerDay;
  return hour < 0 ? hour + kHoursPerDay : hour;
}

std::string ClockLabels::FormatClock(std::string_view hour_text, std::string_view minute_text,
                                     std::string_view second_text) const {
  const std::optional<int16_t> clock_hour = ParseDeltaHours(hour_text);
  const int hour = LabelHour(clock_hour.value_or(0), time_offset_hours_);
  // Blanks turn into zeros only here: hour 9 and minute 5 are " 9" and " 5" until now and give
  // "0905".
  std::string label = ZeroFilled(ClockText(hour)) + ZeroFilled(minute_text);
  if (show_seconds_) label += ZeroFilled(second_text);
  return label;
}

void ClockLabels::DrawTimeLabel() {
  const platform::DosDateTime now = machine_.Now();
  surface_.SetTextFont(display::Surface::kFontSmall, display::Surface::kDirectionHorizontal, kLabelFontSize);
  const std::string label =
      FormatClock(ClockText(now.hour), ClockText(now.minute), ClockText(now.second)) + "Z";
  const int row = paging_.CurrentRow();
  const int label_x1 = show_seconds_ ? kMarkLabelX1 : kMinuteLabelX1;
  const int label_x2 = show_seconds_ ? kMarkLabelX2 : kMinuteLabelX2;
  surface_.SetDrawingWindow(label_x1, row + kLabelTopBelowRow, label_x2, row + kLabelBottomBelowRow, true);
  surface_.ClearDrawingWindow();
  surface_.WriteTextAt(0, kLabelTextY, label);
  // The label window is placed in screen rows but the ticks are given in waterfall rows, so the
  // viewport has to change before they are drawn.
  layout_.SetWaterfallViewport();
  if (show_seconds_) {
    surface_.DrawLine(kMarkTickX1, row, kMarkTickX2, row);
  } else {
    surface_.DrawLine(kMinuteTickX1, row, kMinuteTickX2, row);
  }
  surface_.SetTextFont(display::Surface::kFont8x8, display::Surface::kDirectionHorizontal, 1);
}

void ClockLabels::TimeMarkKey() {
  show_seconds_ = false;
  const platform::DosDateTime clock = machine_.Now();
  const int now = clock.second * kHundredthsPerSecond + clock.hundredths;
  // The stamp is the time within the minute in hundredths, at most 5999, so it fits 16 bits and
  // cannot equal kNoMark. After a stamp of 1250, a press at 1400 completes the pair; one at 1500
  // is 250 away and becomes a new first press.
  if (mark_stamp_ >= 0 && std::abs(now - mark_stamp_) > kMarkWindowHundredths) mark_stamp_ = kNoMark;
  if (mark_stamp_ < 0) {
    mark_stamp_ = static_cast<int16_t>(now);
    return;
  }
  // With a row number under 9 the label would reach above the waterfall's top, so the pair is used
  // up without one.
  if (paging_.CurrentRow() >= kLowestMarkRow) {
    show_seconds_ = true;
    DrawTimeLabel();
    show_seconds_ = false;
  }
  mark_stamp_ = kNoMark;
}

void ClockLabels::EnterTimeOffset() {
  surface_.SetDrawingWindow(kEntryX1, kEntryY1, kEntryX2, kEntryY2, true);
  surface_.ClearDrawingWindow();
  surface_.SetDrawColour(kEntryColour);
  surface_.WriteText("Enter Delta Hours: ");
  std::string entry;
  while (true) {
    const uint8_t key = machine_.Keys().ReadKey();
    if (key == kEnter) break;
    // Every other key is taken as it comes, the two codes of an extended key included.
    const char character = static_cast<char>(key);
    // Keys past the limit are still echoed but no longer kept.
    if (entry.size() < kLongestEntry) entry += character;
    surface_.WriteText(std::string_view(&character, 1));
  }
  // Enter alone keeps the old offset; entering 0 is what clears it.
  if (const std::optional<int16_t> hours = ParseDeltaHours(entry)) time_offset_hours_ = *hours;
  paging_.RestartWaterfall({.current_row = -1,
                            .hide_pointer_first = false,
                            .show_pointer_after = false,
                            .waterfall_viewport = false,
                            .vu_meter = std::nullopt});
  surface_.SetDrawColour(display::ScreenLayout::kTextColour);
}

std::optional<int16_t> ClockLabels::ParseDeltaHours(std::string_view entry) {
  while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
  // A plus sign is allowed as well as a minus sign; from_chars takes only the minus.
  if (entry.starts_with('+') && entry.size() > 1 && entry[1] != '-') entry.remove_prefix(1);
  if (entry.empty()) return std::nullopt;
  int16_t value = 0;
  const auto [end, error] = std::from_chars(entry.data(), entry.data() + entry.size(), value);
  // The whole entry must be consumed: "5x" is refused, and 40000 is refused as out of range for
  // int16_t. "+-3" fails as well, because its plus was left in place above.
  if (error != std::errc{} || end != entry.data() + entry.size()) return std::nullopt;
  return value;
}

}  // namespace talven::core
