#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "display/screen_layout.h"
#include "display/surface/surface.h"
#include "display/waterfall_paging.h"
#include "platform/machine/machine.h"

namespace talven::core {

// The waterfall's time scale: a label with a tick at the left edge whenever the minute changes, the
// time mark with seconds at the right edge (F6 twice within two seconds), and the whole-hour offset
// added to the clock's hour (F4).
class ClockLabels {
 public:
  static constexpr int kHoursPerDay = 24;
  static constexpr int16_t kMarkWindowHundredths = 200;  // a second F6 counts within this time
  static constexpr int16_t kLowestMarkRow = 9;           // marks need the nine rows above them
  static constexpr int16_t kNoMark = -1;
  static constexpr size_t kLongestEntry = 255;  // characters of the F4 entry kept

  ClockLabels(platform::Machine& machine, display::Surface& surface, display::ScreenLayout& layout,
              display::WaterfallPaging& paging)
      : machine_(machine), surface_(surface), layout_(layout), paging_(paging) {}

  // Start-up: the minute the program starts in counts as labelled, no offset, no mark pending.
  void Reset(int16_t minute_now);

  // Once per frame: a label when the minute has changed.
  void ClockTick();
  // A label for the current time beside the waterfall's current row: at the left edge, or with seconds
  // at the right edge while ShowSeconds is set.
  void DrawTimeLabel();
  // The label text without its "Z": the texts are clock values right-aligned in a width of 2.
  std::string FormatClock(std::string_view hour_text, std::string_view minute_text,
                          std::string_view second_text) const;
  // F6: the second press within two seconds writes a label with seconds.
  void TimeMarkKey();
  // F4: reads the hour offset up to Enter, echoing every key; an entry that is not a number leaves the
  // offset as it was. The waterfall restarts at its top either way.
  void EnterTimeOffset();

  // A clock value right-aligned in a width of 2 (a leading blank for 0..9).
  static std::string ClockText(int value);
  // The hour shown for a clock hour with the offset added: always 0..23, wrapping over midnight in
  // both directions.
  static int LabelHour(int clock_hour, int offset_hours);
  // The entry text of F4 as a signed 16-bit decimal (leading blanks and a sign allowed), or nothing
  // when it is empty or not a number.
  static std::optional<int16_t> ParseDeltaHours(std::string_view entry);

  int16_t LastMinute() const { return last_minute_; }
  int16_t TimeOffsetHours() const { return time_offset_hours_; }
  int16_t MarkStamp() const { return mark_stamp_; }
  bool ShowSeconds() const { return show_seconds_; }

 private:
  platform::Machine& machine_;
  display::Surface& surface_;
  display::ScreenLayout& layout_;
  display::WaterfallPaging& paging_;
  int16_t last_minute_ = 0;
  int16_t time_offset_hours_ = 0;
  int16_t mark_stamp_ = kNoMark;
  bool show_seconds_ = false;
};

}  // namespace talven::core
