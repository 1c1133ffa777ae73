#include "display/area_selection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/batch_driver.h"
#include "app/input_script.h"
#include "audio/audio_generators.h"
#include "core/main_program.h"
#include "support/scripted_frames.h"
#include "support/silent_ring.h"
#include "support/test_machine.h"

namespace talven::display {
namespace {

struct MouseState {
  uint16_t x, y, buttons;
};

// A mouse driver that answers each position poll with the next scripted state; the last one stays.
class ScriptedMouse final : public platform::MouseInterrupt {
 public:
  std::deque<MouseState> script;
  std::function<void()> on_poll;
  platform::MouseVector vector = platform::MouseVector::kHandler;

  platform::MouseVector Int33Vector() const override { return vector; }
  void Int33(platform::MouseRegisters& registers) override {
    if (registers.ax == platform::MouseDriver::kReset) {
      registers.ax = platform::MouseDriver::kInstalled;
      registers.bx = 2;
    } else if (registers.ax == platform::MouseDriver::kPositionAndButtons) {
      if (on_poll) on_poll();
      const MouseState state = script.front();
      if (script.size() > 1) script.pop_front();
      registers.bx = state.buttons;
      registers.cx = state.x;
      registers.dx = state.y;
    }
  }
};

class AreaSelectionTest : public ::testing::Test {
 protected:
  AreaSelectionTest()
      : surface(test.machine.Screen(), test.machine.Exit(),
                [this](std::string_view line) { test.machine.WriteLine(line); }),
        analysis(ring),
        layout(surface, analysis),
        alerts(test.machine) {}

  AreaSelection& Start(platform::MouseVector vector = platform::MouseVector::kHandler) {
    mouse.vector = vector;
    mouse.script.push_back({0, 0, 0});
    pointer.emplace(mouse, test.machine.Screen(), surface, test.machine.Exit());
    surface.OpenGraphics();
    surface.SetDisplayMode(Surface::kMode640x350);
    pointer->PointerReset();
    mouse.script.clear();
    for (int y = 0; y < 350; ++y) {
      for (int x = 0; x < 640; ++x) surface.SetPixel(x, y, (x * 7 + y * 3) % 13);
    }
    area.emplace(surface, *pointer, layout, test.machine, alerts);
    return *area;
  }

  // Screen pixels, whatever the drawing window.
  int ScreenPixel(int x, int y) {
    const Surface::DrawingWindow window = surface.CurrentDrawingWindow();
    return surface.ReadPixel(x - window.x1, y - window.y1);
  }
  std::vector<int> Screen() {
    std::vector<int> pixels;
    for (int y = 0; y < 350; ++y) {
      for (int x = 0; x < 640; ++x) pixels.push_back(ScreenPixel(x, y));
    }
    return pixels;
  }

  // The beeps (1000 Hz) sounded so far.
  int Beeps() const {
    return static_cast<int>(
        std::count_if(test.host.SpeakerEvents().begin(), test.host.SpeakerEvents().end(),
                      [](const auto& event) { return event.frequency_hz == Alerts::kBeepHz; }));
  }

  testing::TestMachine test;
  Surface surface;
  testing::SilentRing ring;
  analysis::AnalysisState analysis;
  ScreenLayout layout;
  Alerts alerts;
  ScriptedMouse mouse;
  std::optional<pointer::Pointer> pointer;
  std::optional<AreaSelection> area;
};

TEST_F(AreaSelectionTest, OutlineFollowsTheAreaLimitAndLeavesNoTrace) {
  struct Case {
    const char* name;
    MouseState press, drag;
    int corner_x, corner_y;  // screen coordinates of the corner drawn, or -1 for none beyond the press
  };
  for (const Case& c : {
           Case{"one point", {100, 160, 1}, {100, 160, 0}, 100, 160},
           Case{"255x255 drawn", {0, 60, 1}, {255, 315, 0}, 255, 315},
           Case{"256x256 not drawn", {0, 60, 1}, {256, 316, 0}, -1, -1},
       }) {
    SCOPED_TRACE(c.name);
    AreaSelection& selection = Start();
    surface.SetDrawColour(AreaSelection::kOutlineColour);
    const std::vector<int> before = Screen();
    mouse.script = {{c.press}, {c.press}, {c.drag},      {c.drag},
                    {c.drag},  {c.drag},  {400, 300, 1}, {400, 300, 0}};
    int corner_colour_seen = -1;
    int anchor_colour_seen = -1;
    mouse.on_poll = [&] {
      if (mouse.script.front().x == 400) {
        anchor_colour_seen = ScreenPixel(c.press.x, c.press.y);
        corner_colour_seen =
            c.corner_x >= 0 ? ScreenPixel(c.corner_x, c.corner_y) : ScreenPixel(c.drag.x, c.drag.y);
      }
    };
    selection.SelectArea();
    mouse.on_poll = nullptr;
    if (c.corner_x >= 0) {
      EXPECT_EQ(corner_colour_seen, AreaSelection::kOutlineColour);
      EXPECT_EQ(selection.CornerX(), c.corner_x);
      EXPECT_EQ(selection.CornerY(), c.corner_y - AreaSelection::kWindowTop);
      EXPECT_EQ(anchor_colour_seen, AreaSelection::kOutlineColour);
    } else {
      // The far corner is beyond the area limit: the rectangle never reached it.
      EXPECT_EQ(selection.CornerX(), c.press.x);
      EXPECT_EQ(selection.CornerY(), c.press.y - AreaSelection::kWindowTop);
      EXPECT_NE(corner_colour_seen, AreaSelection::kOutlineColour);
    }
    EXPECT_EQ(Screen(), before);
    EXPECT_FALSE(selection.OutlineDrawn());
  }
}

TEST_F(AreaSelectionTest, WithoutADriverBeepsOnceAndChangesNothing) {
  AreaSelection& selection = Start(platform::MouseVector::kNull);
  const std::vector<int> before = Screen();
  // False: nothing was selected, so the key leaves the menu as it was.
  EXPECT_FALSE(selection.SelectArea());
  EXPECT_EQ(Beeps(), 1);
  EXPECT_EQ(Screen(), before);

  // In the program, F2 from the menu without a driver beeps once and the menu stays: the next key is
  // read in it.
  testing::TestMachine run;
  run.machine.Mouse().present = false;
  run.machine.SoundCard().AttachSource(std::make_unique<platform::ToneAudioSource>(1000.0));
  testing::ScriptedFrames frames;
  frames.quit_after_frames = 2;
  core::MainProgram program(run.machine, &frames);
  frames.at_start = [&](int frame) {
    if (frame != 1) return;
    run.machine.Keys().PushExtended(platform::scan::kF1);
    run.machine.Keys().PushExtended(platform::scan::kF2);
  };
  bool menu_shown_after_f2 = false;
  run.host.OnInputStarved([&] {
    menu_shown_after_f2 = program.Menu().MenuActive();
    run.machine.Keys().PushAscii(27);
  });
  EXPECT_EQ(testing::RunToEnd(program), 0);
  EXPECT_TRUE(menu_shown_after_f2);
  EXPECT_EQ(std::count_if(run.host.SpeakerEvents().begin(), run.host.SpeakerEvents().end(),
                          [](const auto& event) { return event.frequency_hz == Alerts::kBeepHz; }),
            1);
}

// Feeds the script through the batch driver, as a headless run does, and keeps the screen rows of
// the waterfall written before F2.
class RowsBeforeF2 final : public core::FrameObserver {
 public:
  RowsBeforeF2(app::BatchDriver& driver, platform::Video& video) : driver_(driver), video_(video) {}
  void FrameStarting(int frame_number) override { driver_.FrameStarting(frame_number); }
  bool FrameEnded(int frame_number, const core::FrameReport& report) override {
    const bool ending = driver_.FrameEnded(frame_number, report);
    if (frame_number == kLastFrameBeforeF2) before = Rows();
    return ending;
  }
  std::vector<uint8_t> Rows() const {
    const uint8_t* page = video_.PagePixels(video_.VisiblePage());
    return {page + kFirstRow * platform::Video::kGraphicsWidth,
            page + (kLastRow + 1) * platform::Video::kGraphicsWidth};
  }

  static constexpr int kLastFrameBeforeF2 = 149;
  // The waterfall rows already written when F2 comes, which the frames after it leave alone.
  static constexpr int kFirstRow = 60;
  static constexpr int kLastRow = 204;
  std::vector<uint8_t> before;

 private:
  app::BatchDriver& driver_;
  platform::Video& video_;
};

// An anchor on the window's right or bottom edge, a drag past it to the other side and back onto the
// edge: the rectangle waits frozen until the pointer is on that edge again, and the dismissing click
// leaves the waterfall as it was.
TEST(AreaSelectionRunTest, AnchorOnTheRightOrBottomEdgeLeavesNoTrace) {
  struct Case {
    const char* name;
    const char* drag;  // frames 151 to 156: the anchor, the press, the drag and the release
  };
  for (const Case& c : {
           Case{"right edge",
                "151 mouse 639 100\n152 press left\n153 mouse 500 200\n154 mouse 520 210\n"
                "155 mouse 639 250\n156 release left\n"},
           Case{"bottom edge",
                "151 mouse 100 349\n152 press left\n153 mouse 200 100\n154 mouse 210 110\n"
                "155 mouse 250 349\n156 release left\n"},
       }) {
    SCOPED_TRACE(c.name);
    testing::TestMachine test;
    test.machine.SoundCard().AttachSource(std::make_unique<platform::ToneAudioSource>(1000.0));
    std::string error;
    std::optional<app::InputScript> script = app::InputScript::Parse(
        std::string("150 key F2\n") + c.drag + "158 press left\n159 release left\n", "script", error);
    ASSERT_TRUE(script) << error;
    app::BatchDriver driver(test.machine, app::BatchDriver::Settings{185, {}, {}, {}}, std::move(script));
    test.host.OnInputStarved([&driver] { driver.InputStarved(); });
    RowsBeforeF2 observer(driver, test.machine.Screen());
    core::MainProgram program(test.machine, &observer);
    int exit_code = -1;
    try {
      exit_code = program.Run();
    } catch (const testing::ProgramEnded& ended) {
      exit_code = ended.exit_code;
    }
    ASSERT_EQ(exit_code, 0);
    ASSERT_FALSE(observer.before.empty());
    EXPECT_EQ(observer.Rows(), observer.before);
  }
}

// F2 a few frames before a page change, with and without the menu: the band copied to the hidden page
// in the frames after it lands where the page change shows it, so after the change every waterfall row
// above the newest carries the tone. From the menu the selection starts under the top area's window.
TEST(AreaSelectionRunTest, BandCopiesAfterTheSelectionKeepTheirRows) {
  struct Case {
    const char* name;
    const char* keys;
  };
  for (const Case& c : {
           Case{"without the menu", "283 key F2\n"},
           Case{"from the menu", "283 key F1\n283 key F2\n"},
       }) {
    SCOPED_TRACE(c.name);
    testing::TestMachine test;
    test.machine.SoundCard().AttachSource(std::make_unique<platform::ToneAudioSource>(1000.0));
    std::string error;
    std::optional<app::InputScript> script = app::InputScript::Parse(
        std::string(c.keys) +
            "284 mouse 100 200\n285 press left\n286 release left\n287 press left\n288 release left\n",
        "script", error);
    ASSERT_TRUE(script) << error;
    app::BatchDriver driver(test.machine, app::BatchDriver::Settings{295, {}, {}, {}}, std::move(script));
    test.host.OnInputStarved([&driver] { driver.InputStarved(); });
    core::MainProgram program(test.machine, &driver);
    int exit_code = -1;
    try {
      exit_code = program.Run();
    } catch (const testing::ProgramEnded& ended) {
      exit_code = ended.exit_code;
    }
    ASSERT_EQ(exit_code, 0);
    // The tone's column (1000 Hz) in each row the page change brought up, then the rows drawn after it.
    const platform::Video& video = test.machine.Screen();
    const uint8_t* page = video.PagePixels(video.VisiblePage());
    const int tone_x = static_cast<int>((1000 * 0.5 - 125) * 640.0 / 651.0);
    std::vector<int> dark_rows;
    for (int row = kWaterfallTop; row < kWaterfallTop + 110; ++row)
      if (page[row * platform::Video::kGraphicsWidth + tone_x] == 0) dark_rows.push_back(row - kWaterfallTop);
    EXPECT_TRUE(dark_rows.empty()) << "first dark waterfall row " << dark_rows.front() << " of "
                                   << dark_rows.size();
  }
}

}  // namespace
}  // namespace talven::display
