// The pointer in the running program: the readouts taken with the script's mouse actions, headless.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "app/batch_driver.h"
#include "audio/audio_generators.h"
#include "core/main_program.h"
#include "host/headless/input_script.h"
#include "support/test_machine.h"
#include "support/tone_columns.h"

namespace talven::core {
namespace {

// Feeds the script through the batch driver, as a headless run does, and looks at every frame's end.
class Observer final : public FrameObserver {
 public:
  explicit Observer(app::BatchDriver& driver) : driver_(driver) {}
  std::function<void(int)> at_end;
  void FrameStarting(int frame_number) override { driver_.FrameStarting(frame_number); }
  bool FrameEnded(int frame_number, const FrameReport& report) override {
    const bool ending = driver_.FrameEnded(frame_number, report);
    if (at_end) at_end(frame_number);
    return ending;
  }

 private:
  app::BatchDriver& driver_;
};

class PointerReadoutTest : public ::testing::Test {
 protected:
  // Runs the program on a 1000 Hz tone for the given frames with the script; returns the exit code.
  int Run(const std::string& script_text, int frames, std::function<void(MainProgram&, int)> at_end = {}) {
    std::string error;
    std::optional<host::InputScript> script = host::InputScript::Parse(script_text, "script", error);
    EXPECT_TRUE(script) << error;
    test->machine.SoundCard().AttachSource(std::make_unique<platform::ToneAudioSource>(1000.0));
    app::BatchDriver driver(test->machine, app::BatchDriver::Settings{frames, {}, {}, {}}, std::move(script));
    Observer observer(driver);
    program = std::make_unique<MainProgram>(test->machine, &observer);
    if (at_end) observer.at_end = [&](int frame) { at_end(*program, frame); };
    try {
      return program->Run();
    } catch (const testing::ProgramEnded& ended) {
      return ended.exit_code;
    }
  }
  int Pixel(int page, int x, int y) {
    return test->machine.Screen().PagePixels(page)[y * platform::Video::kGraphicsWidth + x];
  }
  std::vector<int> Box(int page, int x1, int y1, int x2, int y2) {
    std::vector<int> pixels;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) pixels.push_back(Pixel(page, x, y));
    return pixels;
  }
  // A readout line as the surface draws its text, in light grey on black.
  std::vector<int> RenderedAt(int y, const std::string& text) {
    display::Surface& surface = program->Surface();
    surface.OpenGraphics();
    surface.SetDisplayMode(display::Surface::kMode640x350);
    surface.SetDrawColour(display::FrequencyReadout::kReadoutColour);
    surface.WriteTextAt(490, y, text);
    return Box(0, 490, y, 639, y + 8);
  }

  std::unique_ptr<testing::TestMachine> test = std::make_unique<testing::TestMachine>();
  std::unique_ptr<MainProgram> program;
};

TEST_F(PointerReadoutTest, PointerIsInUseOnlyWithADriver) {
  struct Case {
    std::string script;
    bool no_mouse_option;
    bool in_use;
  };
  for (const Case& test_case :
       {Case{"", false, true}, Case{"0 nomouse\n", false, false}, Case{"", true, false}}) {
    program.reset();
    test = std::make_unique<testing::TestMachine>();
    test->machine.Mouse().present = !test_case.no_mouse_option;
    ASSERT_EQ(Run(test_case.script, 1), 0);
    EXPECT_EQ(program->Pointer().InUse(), test_case.in_use) << test_case.script;
    EXPECT_EQ(test->machine.Mouse().cursor_shown, test_case.in_use);
  }
}

TEST_F(PointerReadoutTest, LeftClickShowsTheFrequencyAndARightClickTheOffsetOnBothPages) {
  std::vector<int> frequency_page0, frequency_page1, offset_page0, offset_page1;
  const int code =
      Run("2 mouse 320 200\n2 press left\n3 release left\n"
          "5 mouse 520 100\n5 press right\n6 release right\n",
          8, [&](MainProgram&, int frame) {
            if (frame == 2) {
              frequency_page0 = Box(0, 490, 20, 639, 28);
              frequency_page1 = Box(1, 490, 20, 639, 28);
            }
            if (frame == 7) {
              offset_page0 = Box(0, 490, 30, 639, 38);
              offset_page1 = Box(1, 490, 30, 639, 38);
            }
          });
  ASSERT_EQ(code, 0);
  EXPECT_EQ(frequency_page0, RenderedAt(20, "Freq:   902 hz"));
  EXPECT_EQ(frequency_page1, frequency_page0);
  EXPECT_EQ(offset_page0, RenderedAt(30, "Offset: 408 hz"));
  EXPECT_EQ(offset_page1, offset_page0);
}

TEST_F(PointerReadoutTest, AClickSoonAfterAReadoutIsNotLost) {
  // A quick right click in the frame after the left one, while the left click's hold-off still runs.
  std::vector<int> offset;
  ASSERT_EQ(Run("2 mouse 320 200\n2 press left\n3 release left\n3 mouse 520 100\n3 press right\n"
                "3 release right\n",
                4,
                [&](MainProgram&, int frame) {
                  if (frame == 3) offset = Box(0, 490, 30, 639, 38);
                }),
            0);
  EXPECT_EQ(offset, RenderedAt(30, "Offset: 408 hz"));
}

TEST_F(PointerReadoutTest, ARightClickAloneShowsNothing) {
  ASSERT_EQ(Run("2 mouse 320 200\n2 press right\n3 release right\n", 5), 0);
  EXPECT_EQ(Box(0, 490, 20, 639, 38), std::vector<int>(150 * 19, 0));
}

TEST_F(PointerReadoutTest, HoldingTheLeftButtonRepeatsTheReadoutAfterEachHoldoff) {
  // The pointer moves one column a frame while the button is held. A frame's wait runs about 4096 poll
  // passes and the hold-off 5000, so the readout follows the pointer in most frames but not in all.
  std::string script = "1 press left\n";
  for (int frame = 1; frame <= 12; ++frame) {
    script += std::to_string(frame) + " mouse " + std::to_string(100 + frame) + " 200\n";
  }
  std::vector<std::vector<int>> lines;
  ASSERT_EQ(Run(script, 13,
                [&](MainProgram&, int frame) {
                  if (frame >= 1) lines.push_back(Box(0, 490, 20, 639, 28));
                }),
            0);
  int changes = 0;
  for (size_t i = 1; i < lines.size(); ++i) changes += lines[i] != lines[i - 1] ? 1 : 0;
  EXPECT_GE(changes, 7);
  EXPECT_LT(changes, static_cast<int>(lines.size()) - 1);
}

TEST_F(PointerReadoutTest, APointerJustAboveTheNextRowIsLiftedOutOfIt) {
  // Frame 0 draws waterfall row 0 at screen row 60; a pointer at screen row 50 lies 10 rows above the
  // row of frame 1 (61), so the wait of frame 1 lifts it by 14 rows.
  std::vector<int> pointer_y;
  ASSERT_EQ(
      Run("1 mouse 200 50\n", 3, [&](MainProgram&, int) { pointer_y.push_back(test->machine.Mouse().y); }),
      0);
  EXPECT_EQ(pointer_y[1], 36);
  EXPECT_TRUE(test->machine.Mouse().warp_pending);
}

TEST_F(PointerReadoutTest, AfterAPageChangeReadoutsGoOnBothPagesAndDrawingStaysOnTheShownPage) {
  // The first page change comes in the frame that draws row 289 (frame 289); page 1 is shown for the
  // ten frames after it.
  std::vector<int> frequency_page0, frequency_page1, offset_page0, offset_page1;
  std::vector<int> shown_pages;
  int tone_after_readout = 0;
  const int code =
      Run("100 mouse 320 200\n100 press left\n101 release left\n"
          "292 mouse 520 100\n292 press right\n293 release right\n",
          297, [&](MainProgram&, int frame) {
            if (frame == 291) {
              frequency_page0 = Box(0, 490, 20, 639, 28);
              frequency_page1 = Box(1, 490, 20, 639, 28);
            }
            if (frame == 296) {
              offset_page0 = Box(0, 490, 30, 639, 38);
              offset_page1 = Box(1, 490, 30, 639, 38);
              // The row of frame 295 (row 285, screen row 345) went to the shown page, tone and all.
              tone_after_readout = Pixel(1, testing::ToneColumn(1000.0), 345);
            }
            shown_pages.push_back(test->machine.Screen().VisiblePage());
          });
  ASSERT_EQ(code, 0);
  EXPECT_EQ(shown_pages[288], 0);
  EXPECT_EQ(shown_pages[289], 1);
  EXPECT_EQ(shown_pages[296], 1);
  // The readout of frame 100 was written on both pages, so the page change keeps it in view.
  EXPECT_EQ(frequency_page1, RenderedAt(20, "Freq:   902 hz"));
  EXPECT_EQ(frequency_page0, frequency_page1);
  EXPECT_EQ(offset_page1, RenderedAt(30, "Offset: 408 hz"));
  EXPECT_EQ(offset_page0, offset_page1);
  EXPECT_NE(tone_after_readout, 0);
  // The driver was told the page, and its pointer is shown again after the change.
  EXPECT_EQ(test->machine.MouseServices().Page(), 1);
  EXPECT_TRUE(test->machine.Mouse().cursor_shown);
}

TEST_F(PointerReadoutTest, WithoutADriverThePageChangeDrawsTheSoftwareArrow) {
  // No driver: the pointer stays at (0, 0), so the arrow's corner is (1, 1); its first show is the
  // one at the first page change.
  std::vector<int> tip_before, tip_after;
  ASSERT_EQ(Run("0 nomouse\n", 290,
                [&](MainProgram&, int frame) {
                  if (frame == 288) tip_before = {Pixel(0, 1, 1), Pixel(0, 2, 2)};
                }),
            0);
  EXPECT_NE(tip_before, (std::vector<int>{0, 15}));
  EXPECT_EQ(test->machine.Screen().VisiblePage(), 1);
  EXPECT_EQ(Pixel(1, 1, 1), 0);   // the outline's tip
  EXPECT_EQ(Pixel(1, 2, 2), 15);  // the body
  EXPECT_FALSE(test->machine.Mouse().cursor_shown);
}

}  // namespace
}  // namespace talven::core
