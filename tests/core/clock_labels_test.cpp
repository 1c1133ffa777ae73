#include "core/clock_labels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_generators.h"
#include "core/main_program.h"
#include "host/headless/headless_host.h"
#include "support/scripted_frames.h"
#include "support/silent_ring.h"
#include "support/test_machine.h"
#include "support/throwing_exit.h"

namespace talven::core {
namespace {

constexpr int64_t kMicrosPerHundredth = 10'000;

// A 640x350 screen with the top area drawn, on a virtual clock that starts at the given time.
struct LabelScreen {
  explicit LabelScreen(int hour = 12, int minute = 0, int second = 0, int hundredths = 0)
      : host(platform::DosDateTime{2026, 12, 16, 3, hour, minute, second, hundredths}),
        machine(host, exit, output),
        surface(machine.Screen(), machine.Exit(), [](std::string_view) {}),
        analysis(ring),
        layout(surface, analysis),
        pointer(machine.MouseServices(), machine.Screen(), surface, machine.Exit()),
        alerts(machine),
        paging(surface, layout, pointer, alerts, [] {}),
        clock(machine, surface, layout, paging) {
    analysis.ComputeAnalysisParameters();
    surface.OpenGraphics();
    surface.SetDisplayMode(display::Surface::kMode640x350);
    layout.ResetScreen();
    layout.SetWaterfallViewport();
    clock.Reset(static_cast<int16_t>(machine.Now().minute));
  }
  // The hour offset typed at F4's prompt, which leaves a fresh screen; drawing goes on in the waterfall.
  void EnterOffset(int hours) {
    const int64_t before_us = host.Time().NowMicros();
    for (const char c : std::to_string(hours)) machine.Keys().PushAscii(static_cast<uint8_t>(c));
    machine.Keys().PushAscii(kEnter);
    clock.EnterTimeOffset();
    ASSERT_EQ(clock.TimeOffsetHours(), hours);
    ASSERT_EQ(host.Time().NowMicros(), before_us) << "typing the offset took time";
    layout.SetWaterfallViewport();
  }
  // The frames' row advance up to the given row, as the frame cycle makes it.
  void AdvanceToRow(int16_t row) {
    while (paging.CurrentRow() < row) paging.FinishRow();
    ASSERT_EQ(paging.CurrentRow(), row);
  }
  void Wait(int64_t hundredths) { host.VirtualTime().Advance(hundredths * kMicrosPerHundredth); }
  // A pixel of the page shown.
  int Pixel(int x, int y) {
    return machine.Screen().PagePixels(
        machine.Screen().VisiblePage())[y * platform::Video::kGraphicsWidth + x];
  }
  std::vector<int> Box(int x1, int y1, int x2, int y2) {
    std::vector<int> pixels;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) pixels.push_back(Pixel(x, y));
    return pixels;
  }
  bool AnyPixelIn(int x1, int y1, int x2, int y2) {
    for (int value : Box(x1, y1, x2, y2))
      if (value != 0) return true;
    return false;
  }

  host::HeadlessHost host;
  testing::ThrowingExit exit;
  std::ostringstream output;
  platform::Machine machine;
  testing::SilentRing ring;
  display::Surface surface;
  analysis::AnalysisState analysis;
  display::ScreenLayout layout;
  pointer::Pointer pointer;
  display::Alerts alerts;
  display::WaterfallPaging paging;
  ClockLabels clock;
  static constexpr uint8_t kEnter = 13;
};

// The text as it looks in the small font written in yellow with its top at the screen point, with
// nothing around it; the box compared is the label's strip.
std::vector<int> TextAlone(const std::string& text, int x, int y, int x1, int y1, int x2, int y2) {
  LabelScreen reference;
  reference.surface.SetDrawingWindow(0, 0, 639, 349, false);
  reference.surface.ClearScreen();
  reference.surface.SetTextFont(display::Surface::kFontSmall, 0, 4);
  reference.surface.SetDrawColour(14);
  reference.surface.WriteTextAt(x, y, text);
  return reference.Box(x1, y1, x2, y2);
}

struct HourCase {
  int hour;
  int minute;
  int offset;
  const char* label;
};

TEST(ClockLabels, FormatClockAddsTheOffsetAndShowsHoursOfOneDay) {
  const HourCase cases[] = {
      {14, 5, 0, "1405"},  {14, 5, 5, "1905"}, {22, 30, 5, "0330"},   {14, 5, -3, "1105"},
      {1, 10, -3, "2210"}, {19, 0, 5, "0000"}, {0, 0, 0, "0000"},     {23, 59, 0, "2359"},
      {2, 7, -27, "2307"}, {9, 5, 48, "0905"}, {9, 5, 32767, "1605"},
  };
  for (const HourCase& c : cases) {
    LabelScreen screen;
    screen.EnterOffset(c.offset);
    EXPECT_EQ(
        screen.clock.FormatClock(ClockLabels::ClockText(c.hour), ClockLabels::ClockText(c.minute), " 7"),
        c.label)
        << c.hour << ":" << c.minute << " offset " << c.offset;
  }
  // The seconds are shown only in the label of a time mark: at 09:05:12 it reads "090512".
  LabelScreen screen(9, 5, 10, 50);
  screen.AdvanceToRow(150);
  screen.clock.TimeMarkKey();
  screen.Wait(150);
  screen.clock.TimeMarkKey();
  EXPECT_FALSE(screen.clock.ShowSeconds());
  EXPECT_EQ(screen.Box(599, 201, 639, 209), TextAlone("090512Z", 599, 200, 599, 201, 639, 209));
}

struct LabelCase {
  int hour;
  int offset;
  int16_t row;
  const char* label;
};

TEST(ClockLabels, AMinuteLabelAppearsAtTheLeftEdgeAboveTheRowWhenTheMinuteChanges) {
  const LabelCase cases[] = {{14, 0, 100, "1405Z"},
                             {14, 5, 200, "1905Z"},
                             {22, 5, 9, "0305Z"},
                             {14, -3, 289, "1105Z"},
                             {0, -3, 50, "2105Z"}};
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(c.label);
    // 59.9 seconds before the minute the label shows.
    LabelScreen screen(c.hour, 4, 0, 10);
    screen.EnterOffset(c.offset);
    screen.AdvanceToRow(c.row);
    screen.clock.ClockTick();
    EXPECT_FALSE(screen.AnyPixelIn(0, 60, 639, 349)) << "a label before the minute changed";
    screen.Wait(5990);
    screen.clock.ClockTick();
    EXPECT_EQ(screen.clock.LastMinute(), 5);

    const int strip_top = c.row + 51;
    const int strip_bottom = c.row + 59;
    // The whole text shows in the strip (0..30 by nine rows), as if written with nothing in the way.
    EXPECT_EQ(screen.Box(0, strip_top, 30, strip_bottom),
              TextAlone(c.label, 0, strip_top - 1, 0, strip_top, 30, strip_bottom));
    // The tick from x 31 to 41 on the row itself.
    for (int x = 31; x <= 41; ++x) EXPECT_EQ(screen.Pixel(x, c.row + 60), 14) << x;
    EXPECT_EQ(screen.Pixel(30, c.row + 60), 0);
    EXPECT_EQ(screen.Pixel(42, c.row + 60), 0);
    EXPECT_FALSE(screen.AnyPixelIn(42, 60, 639, 349)) << "drawn beside the label";
    // Afterwards: the default font, yellow, and the waterfall viewport.
    EXPECT_EQ(screen.surface.TextWidth("A"), 8);
    EXPECT_EQ(screen.surface.DrawColour(), 14);
    screen.surface.SetPixel(0, 0, 9);
    EXPECT_EQ(screen.Pixel(0, 60), 9);

    // The same minute again writes nothing more.
    const std::vector<int> before = screen.Box(0, 60, 639, 349);
    screen.Wait(100);
    screen.clock.ClockTick();
    EXPECT_EQ(screen.Box(0, 60, 639, 349), before);
  }
}

TEST(ClockLabels, TheLabelTextFitsItsStripWhole) {
  // Every label of the day written without a strip around it stays inside 31 x 9 pixels, and the
  // mark with seconds inside 41 x 9.
  for (const char* text : {"0000Z", "0808Z", "2359Z", "1111Z", "2222Z"}) {
    const std::vector<int> everywhere = TextAlone(text, 0, 99, 0, 0, 639, 349);
    const std::vector<int> strip = TextAlone(text, 0, 99, 0, 100, 30, 108);
    int ink = 0;
    for (int value : everywhere) ink += value != 0;
    int ink_in_strip = 0;
    for (int value : strip) ink_in_strip += value != 0;
    EXPECT_GT(ink, 30) << text;
    EXPECT_EQ(ink_in_strip, ink) << text;
  }
  for (const char* text : {"000000Z", "235959Z", "080808Z"}) {
    int ink = 0;
    for (int value : TextAlone(text, 599, 99, 0, 0, 639, 349)) ink += value != 0;
    int ink_in_strip = 0;
    for (int value : TextAlone(text, 599, 99, 599, 100, 639, 108)) ink_in_strip += value != 0;
    EXPECT_EQ(ink_in_strip, ink) << text;
  }
}

TEST(ClockLabels, InTheFirstRowsTheLabelReachesIntoTheTopArea) {
  LabelScreen screen(12, 0, 59, 90);
  ASSERT_EQ(screen.paging.CurrentRow(), 0);
  screen.Wait(20);
  screen.clock.ClockTick();
  // The strip is screen rows 51..59, over the left end of the frequency axis.
  EXPECT_EQ(screen.Box(0, 51, 30, 59), TextAlone("1201Z", 0, 50, 0, 51, 30, 59));
  for (int x = 31; x <= 41; ++x) EXPECT_EQ(screen.Pixel(x, 60), 14);
}

struct MarkCase {
  const char* name;
  int first_second;
  int first_hundredths;
  int apart_hundredths;
  int16_t row;
  bool written;
};

TEST(ClockLabels, TimeMarkNeedsTwoPressesWithinTwoSecondsBelowRow8) {
  const MarkCase cases[] = {
      {"1.5 s apart", 10, 50, 150, 120, true}, {"exactly 2 s apart", 10, 0, 200, 120, true},
      {"2.5 s apart", 9, 50, 250, 120, false}, {"row 8", 10, 50, 150, 8, false},
      {"row 9", 10, 50, 150, 9, true},         {"across the minute", 59, 50, 100, 120, false},
  };
  for (const MarkCase& c : cases) {
    SCOPED_TRACE(c.name);
    LabelScreen screen(9, 5, c.first_second, c.first_hundredths);
    screen.AdvanceToRow(c.row);
    screen.clock.TimeMarkKey();
    EXPECT_EQ(screen.clock.MarkStamp(), c.first_second * 100 + c.first_hundredths);
    const std::vector<int> before = screen.Box(0, 0, 639, 349);
    screen.Wait(c.apart_hundredths);
    screen.clock.TimeMarkKey();
    EXPECT_FALSE(screen.clock.ShowSeconds());
    const platform::DosDateTime now = screen.machine.Now();
    if (c.written) {
      EXPECT_EQ(screen.clock.MarkStamp(), ClockLabels::kNoMark);
      const int strip_top = c.row + 51;
      const std::string label = "0905" + ClockLabels::ClockText(now.second) + "Z";
      EXPECT_EQ(screen.Box(599, strip_top, 639, strip_top + 8),
                TextAlone(label, 599, strip_top - 1, 599, strip_top, 639, strip_top + 8));
      for (int x = 588; x <= 598; ++x) EXPECT_EQ(screen.Pixel(x, c.row + 60), 14) << x;
      EXPECT_FALSE(screen.AnyPixelIn(0, 60, 587, 349));
    } else {
      EXPECT_EQ(screen.Box(0, 0, 639, 349), before);
      // Too late (or across the minute) the press is a new first press; too high up it is dropped.
      const int16_t expected =
          c.row <= 8 ? ClockLabels::kNoMark : static_cast<int16_t>(now.second * 100 + now.hundredths);
      EXPECT_EQ(screen.clock.MarkStamp(), expected);
    }
  }
}

TEST(ClockLabels, TheMarkReadsTheSecondsOfTheSecondPress) {
  // Pressed 1.5 s apart, the second time at 09:05:12: "090512Z" at the right edge.
  LabelScreen screen(9, 5, 10, 50);
  screen.AdvanceToRow(150);
  screen.clock.TimeMarkKey();
  screen.Wait(150);
  screen.clock.TimeMarkKey();
  EXPECT_EQ(screen.Box(599, 201, 639, 209), TextAlone("090512Z", 599, 200, 599, 201, 639, 209));
  // With an offset the hour moves and the seconds stay.
  LabelScreen offset(9, 5, 10, 50);
  offset.EnterOffset(-10);
  offset.AdvanceToRow(150);
  offset.clock.TimeMarkKey();
  offset.Wait(150);
  offset.clock.TimeMarkKey();
  EXPECT_EQ(offset.Box(599, 201, 639, 209), TextAlone("230512Z", 599, 200, 599, 201, 639, 209));
}

TEST(ClockLabels, DeltaHoursAreASigned16BitNumber) {
  struct Entry {
    const char* text;
    std::optional<int16_t> value;
  };
  const Entry entries[] = {{"-3", -3},
                           {"3x", std::nullopt},
                           {"", std::nullopt},
                           {"5", 5},
                           {"  7", 7},
                           {"+2", 2},
                           {"-", std::nullopt},
                           {"+", std::nullopt},
                           {"+-2", std::nullopt},
                           {"3 ", std::nullopt},
                           {"32767", 32767},
                           {"32768", std::nullopt},
                           {"-32768", -32768},
                           {"\x1b", std::nullopt},
                           {"1\b", std::nullopt}};
  for (const Entry& entry : entries)
    EXPECT_EQ(ClockLabels::ParseDeltaHours(entry.text), entry.value) << entry.text;
}

}  // namespace
}  // namespace talven::core

namespace talven::core {
namespace {

struct OffsetEntry {
  const char* name;
  std::vector<uint8_t> keys;  // before Enter
  uint8_t extended_scan;      // an extended key after them (read as 0, then the scan code), or 0
  std::string echo;           // what the line shows after the prompt
  int16_t offset_after;
};

TEST(ClockLabels, EnterTimeOffsetTakesANumberUpToEnterAndRestartsTheWaterfall) {
  const OffsetEntry entries[] = {
      {"-3", {'-', '3'}, 0, "-3", -3},
      {"3x", {'3', 'x'}, 0, "3x", 7},
      {"nothing", {}, 0, "", 7},
      {"an extended key", {'4'}, platform::scan::kF1, std::string("4\0;", 3), 7},
  };
  for (const OffsetEntry& entry : entries) {
    SCOPED_TRACE(entry.name);
    LabelScreen screen;
    screen.EnterOffset(7);
    // A waterfall three page changes on: page 1 shown and drawn on.
    while (screen.paging.FlipCount() < 3) screen.paging.FinishRow();
    ASSERT_EQ(screen.paging.DrawPage(), 1);
    ASSERT_EQ(screen.machine.Screen().VisiblePage(), 1);
    screen.surface.SetDrawingWindow(0, 100, 639, 100, true);
    screen.surface.SetDrawColour(5);
    screen.surface.DrawLine(0, 0, 639, 0);  // something in the waterfall to be cleared
    for (uint8_t key : entry.keys) screen.machine.Keys().PushAscii(key);
    if (entry.extended_scan != 0) screen.machine.Keys().PushExtended(entry.extended_scan);
    // When the typed keys are used up, the line shows the prompt and the echo; then Enter comes, and a
    // key typed after it stays for the next reader.
    std::vector<int> shown_line;
    screen.host.OnInputStarved([&] {
      if (!shown_line.empty()) return;
      shown_line = screen.Box(378, 30, 639, 38);
      screen.machine.Keys().PushAscii(13);
      screen.machine.Keys().PushAscii('9');
    });

    // The prompt line in white, drawn on a second screen with the same text.
    LabelScreen reference;
    reference.surface.SetDrawingWindow(378, 30, 639, 38, true);
    reference.surface.ClearDrawingWindow();
    reference.surface.SetDrawColour(15);
    reference.surface.WriteText("Enter Delta Hours: ");
    reference.surface.WriteText(entry.echo);
    screen.clock.EnterTimeOffset();
    EXPECT_EQ(shown_line, reference.Box(378, 30, 639, 38));
    EXPECT_EQ(screen.clock.TimeOffsetHours(), entry.offset_after);
    EXPECT_EQ(screen.paging.CurrentRow(), -1);
    EXPECT_EQ(screen.paging.FlipCount(), 0);
    EXPECT_EQ(screen.paging.DrawPage(), 0);
    EXPECT_EQ(screen.surface.DrawColour(), 14);
    EXPECT_EQ(screen.machine.Screen().VisiblePage(), 0);
    EXPECT_FALSE(screen.AnyPixelIn(0, 60, 639, 349)) << "the waterfall was not cleared";
    for (int page : {0, 1}) {
      const uint8_t* pixels = screen.machine.Screen().PagePixels(page);
      EXPECT_TRUE(std::all_of(pixels + 60 * platform::Video::kGraphicsWidth,
                              pixels + 350 * platform::Video::kGraphicsWidth,
                              [](uint8_t p) { return p == 0; }))
          << "the waterfall of page " << page << " was not cleared";
    }
    // The top area is the normal one again, on both pages.
    LabelScreen fresh;
    EXPECT_EQ(screen.Box(0, 0, 639, 59), fresh.Box(0, 0, 639, 59));
    EXPECT_TRUE(screen.machine.Keys().KeyPressed());
    EXPECT_EQ(screen.machine.Keys().ReadKey(), '9');
  }

  // In the program, F4 is chosen from the menu, which the fresh screen leaves closed.
  testing::TestMachine test;
  test.machine.SoundCard().AttachSource(std::make_unique<platform::ToneAudioSource>(1000.0));
  testing::ScriptedFrames frames;
  frames.quit_after_frames = 2;
  MainProgram program(test.machine, &frames);
  frames.at_start = [&](int frame) {
    if (frame != 1) return;
    test.machine.Keys().PushExtended(platform::scan::kF1);
    test.machine.Keys().PushExtended(platform::scan::kF4);
    for (const char c : std::string_view("-3\r")) test.machine.Keys().PushAscii(static_cast<uint8_t>(c));
  };
  // A menu still shown would ask for another key: Esc ends it, and the test fails.
  bool key_asked_for = false;
  test.host.OnInputStarved([&] {
    key_asked_for = true;
    test.machine.Keys().PushAscii(27);
  });
  bool menu_shown_after_f4 = true;
  int16_t row_after_f4 = 0;
  frames.at_end = [&](int frame, const FrameReport&) {
    if (frame != 1) return;
    menu_shown_after_f4 = program.Menu().MenuActive();
    row_after_f4 = program.Paging().CurrentRow();
  };
  EXPECT_EQ(testing::RunToEnd(program), 0);
  EXPECT_FALSE(key_asked_for);
  EXPECT_FALSE(menu_shown_after_f4);
  EXPECT_EQ(row_after_f4, 0);  // the restart's row -1, advanced by the frame
  EXPECT_FALSE(test.machine.Keys().KeyPressed());
}

}  // namespace
}  // namespace talven::core

namespace talven::core {
namespace {

TEST(ClockLabels, AcrossMidnightTheLabelsReadTheNewDay) {
  const std::pair<int, const char*> cases[] = {{0, "0000Z"}, {5, "0500Z"}, {-3, "2100Z"}};
  for (const auto& [offset, label] : cases) {
    LabelScreen screen(23, 59, 30);
    screen.EnterOffset(offset);
    screen.AdvanceToRow(120);
    screen.Wait(3000);
    screen.clock.ClockTick();
    EXPECT_EQ(screen.clock.LastMinute(), 0);
    EXPECT_EQ(screen.Box(0, 171, 30, 179), TextAlone(label, 0, 170, 0, 171, 30, 179)) << label;
  }
}

// Ends the run after a number of frames and notes the row of each frame.
class CountedFrames final : public FrameObserver {
 public:
  int quit_after = 20;
  std::function<void(int, const FrameReport&)> at_end;
  std::function<void(int)> at_start;
  void FrameStarting(int frame) override {
    if (at_start) at_start(frame);
  }
  bool FrameEnded(int frame, const FrameReport& report) override {
    if (at_end) at_end(frame, report);
    return frame + 1 >= quit_after;
  }
};

TEST(ClockLabels, ALabelTravelsUpWithThePages) {
  host::HeadlessHost host(platform::DosDateTime{2026, 12, 16, 3, 14, 4, 57, 0});
  testing::ThrowingExit exit;
  std::ostringstream output;
  platform::Machine machine(host, exit, output);
  machine.SoundCard().AttachSource(std::make_unique<platform::ToneAudioSource>(700.0));
  CountedFrames frames;
  MainProgram program(machine, &frames);
  frames.quit_after = 14;
  int label_row = -1;
  int last_minute = 4;
  std::vector<int> label_on_page0;
  frames.at_start = [&](int frame) {
    if (frame == 2) machine.Keys().PushExtended(platform::scan::kF5);  // F5: near the page end
  };
  frames.at_end = [&](int, const FrameReport& report) {
    if (machine.Now().minute == last_minute || label_row >= 0) return;
    // The label of 14:05 was written beside the row of this frame (before the increment).
    label_row = report.current_row - 1;
    last_minute = machine.Now().minute;
    for (int y = label_row + 51; y <= label_row + 60; ++y)
      for (int x = 0; x <= 41; ++x) label_on_page0.push_back(machine.Screen().PagePixels(0)[y * 640 + x]);
  };
  try {
    program.Run();
  } catch (const testing::ProgramEnded&) {
  }
  ASSERT_GE(label_row, 280);  // drawn within the last ten rows, which the last band carries over
  ASSERT_LE(label_row, 289);
  EXPECT_EQ(program.Paging().FlipCount(), 1);
  EXPECT_EQ(machine.Screen().VisiblePage(), 1);
  // On the page shown now, the label and its tick stand ten rows higher.
  std::vector<int> label_on_page1;
  for (int y = label_row + 41; y <= label_row + 50; ++y)
    for (int x = 0; x <= 41; ++x) label_on_page1.push_back(machine.Screen().PagePixels(1)[y * 640 + x]);
  EXPECT_EQ(label_on_page1, label_on_page0);
  int ink = 0;
  for (int value : label_on_page0) ink += value == 14;
  EXPECT_GT(ink, 30);
}

}  // namespace
}  // namespace talven::core
