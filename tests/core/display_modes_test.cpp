/*
 * Runs the whole program on a watched host and checks the F3 switch between 640x350 with two pages
 * and 640x480 with one, including what happens when a mode can't be entered. Nothing here calls
 * the switching code directly: a test queues keys in frames.at_start, the program handles them
 * within that frame, and frames.at_end reads the row, the page and the pixels that result. Where
 * the program blocks inside a frame, in the menu, a prompt or a pause, the host's hooks act
 * instead. Callbacks and quit_after_frames must be set before Run, which returns only when the
 * program has ended.
 */
#include "core/display_modes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <vector>

#include "audio/audio_generators.h"
#include "core/main_program.h"
#include "support/scripted_frames.h"
#include "support/throwing_exit.h"
#include "support/watched_host.h"

namespace talven::core {
namespace {

constexpr uint8_t kF1 = platform::scan::kF1;
constexpr uint8_t kF3 = platform::scan::kF3;
constexpr uint8_t kF5 = platform::scan::kF5;
constexpr uint8_t kF9 = platform::scan::kF9;
using testing::WatchedHost;

class DisplayModesTest : public ::testing::Test {
 protected:
  DisplayModesTest() : machine(host, exit, output) {
    machine.SoundCard().AttachSource(std::make_unique<platform::ToneAudioSource>(1000.0));
    frames.quit_after_frames = 6;
  }
  // Returns the exit code whether the program came back from Run or left by the throwing exit.
  // Both ways can give 0, so a test that cares which it was must look at ended_by_exit.
  int Run(MainProgram& program) {
    try {
      return program.Run();
    } catch (const testing::ProgramEnded& ended) {
      ended_by_exit = true;
      return ended.exit_code;
    }
  }
  // Both keys are queued at once, so the menu opened by F1 finds F3 waiting. F3 without F1 leaves
  // the mode as it is, as the last test shows.
  void PushF3ViaMenu() {
    machine.Keys().PushExtended(kF1);
    machine.Keys().PushExtended(kF3);
  }
  int Pixel(int page, int x, int y) {
    return machine.Screen().PagePixels(page)[y * platform::Video::kGraphicsWidth + x];
  }
  // Both corners are included and the pixels come row by row, so (0, 0)-(639, 8) gives 640 * 9 =
  // 5760 values. Two boxes compare equal only if they have the same size, though they may come
  // from different places or pages.
  std::vector<int> Box(int page, int x1, int y1, int x2, int y2) {
    std::vector<int> pixels;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) pixels.push_back(Pixel(page, x, y));
    return pixels;
  }
  bool Empty(int page, int x1, int y1, int x2, int y2) {
    for (int value : Box(page, x1, y1, x2, y2))
      if (value != 0) return false;
    return true;
  }
  // The top area without the status values, the gain and the VU meter, which are written every frame.
  std::vector<int> FixedTopArea(int page) { return Box(page, 110, 0, 375, 59); }
  std::string TextRow(int row) {
    std::string text;
    for (int column = 0; column < platform::Video::kTextColumns; ++column)
      text += static_cast<char>(machine.Screen().CellAt(column, row).character);
    // A row of blanks gives an empty string: find_last_not_of returns npos, and npos + 1 wraps to
    // 0.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  double Seconds() { return static_cast<double>(host.Time().NowMicros()) / 1e6; }

  // The host, the exit and the output stream must stay declared before the machine, whose
  // constructor takes them; members are built in the order of declaration.
  WatchedHost host;
  testing::ThrowingExit exit;
  std::ostringstream output;
  platform::Machine machine;
  testing::ScriptedFrames frames;
  bool ended_by_exit = false;
};

TEST_F(DisplayModesTest, F3SwitchesTo640x480AndBack) {
  MainProgram program(machine, &frames);
  frames.quit_after_frames = 8;
  std::vector<int> top_area_350;
  std::vector<std::string> menu_first_lines;
  // The menu's first line, read while the menu waits for its next key.
  host.on_input_wait = [&] {
    // Waits until the menu has used up its keys, so that its line is on the screen when it is
    // read. The pixels must be taken before the surface is used below, which clears the top area
    // and writes the expected line in the same place.
    if (!program.Menu().MenuActive() || machine.Keys().KeyPressed()) return;
    menu_first_lines.push_back(program.Layout().HiResMode() ? "ON" : "OFF");
    std::vector<int> on_screen = Box(0, 0, 0, 639, 8);
    // Compared with the same line drawn in yellow by the surface itself.
    display::Surface& surface = program.Surface();
    surface.SetDrawingWindow(0, 0, 639, 59, true);
    surface.ClearDrawingWindow();
    surface.SetDrawColour(14);
    surface.WriteTextAt(0, 0,
                        std::string("[F8] View Stored Picture (GIF) File            [F3] HiRes (640x400) ") +
                            menu_first_lines.back());
    EXPECT_EQ(on_screen, Box(0, 0, 0, 639, 8)) << menu_first_lines.back();
    // Answers the menu and so ends its wait; frames.at_start queues F1 alone for this reason.
    machine.Keys().PushExtended(kF3);
  };
  frames.at_start = [&](int frame) {
    if (frame == 2 || frame == 5) machine.Keys().PushExtended(kF1);
  };
  frames.at_end = [&](int frame, const FrameReport&) {
    // Taken before the first switch, as the picture that the top area must return to in either
    // mode.
    if (frame == 1) top_area_350 = FixedTopArea(0);
    if (frame == 2) {
      EXPECT_TRUE(program.Layout().HiResMode());
      EXPECT_FALSE(program.Menu().MenuActive());
      EXPECT_EQ(program.Paging().CurrentRow(), 1);
      EXPECT_EQ(machine.Screen().Height(), 480);
      EXPECT_EQ(machine.Screen().PageCount(), 1);
      EXPECT_EQ(program.Surface().GetDisplayMode(), display::Surface::kMode640x480);
      // Waterfall row 0 is screen row 60, so the last row is 479 - 60 = 419 here and 349 - 60 =
      // 289 in 640x350.
      EXPECT_EQ(program.Paging().BottomRow(), 419);
      // A cleared waterfall under a freshly drawn top area.
      EXPECT_EQ(FixedTopArea(0), top_area_350);
      EXPECT_TRUE(Empty(0, 0, 60, 639, 479));
    }
    if (frame == 3) {
      EXPECT_TRUE(Empty(0, 0, 60, 639, 60));   // row 0 stays black
      EXPECT_FALSE(Empty(0, 0, 61, 639, 61));  // the first row drawn is row 1
    }
    if (frame == 5) {
      EXPECT_FALSE(program.Layout().HiResMode());
      EXPECT_FALSE(program.Menu().MenuActive());
      EXPECT_EQ(program.Paging().CurrentRow(), 1);
      EXPECT_EQ(machine.Screen().Height(), 350);
      EXPECT_EQ(machine.Screen().PageCount(), 2);
      EXPECT_EQ(program.Paging().BottomRow(), 289);
      EXPECT_EQ(program.Paging().CopyStartRow(), 279);
      EXPECT_EQ(FixedTopArea(0), top_area_350);
      // Page 1 exists again after the switch back and needs its own top area, or the first page
      // change would show a screen without one.
      EXPECT_EQ(FixedTopArea(1), top_area_350);
      EXPECT_TRUE(Empty(0, 0, 60, 639, 349));
    }
  };
  EXPECT_EQ(Run(program), 0);
  // One entry for each opening of the menu: the line names the state before the key is pressed,
  // not the one it leads to.
  EXPECT_EQ(menu_first_lines, (std::vector<std::string>{"OFF", "ON"}));
}

TEST_F(DisplayModesTest, In640x480TheWaterfallFillsFourHundredTwentyRowsThenRestarts) {
  MainProgram program(machine, &frames);
  frames.quit_after_frames = 9;
  std::vector<int16_t> rows;
  frames.at_start = [&](int frame) {
    if (frame == 1) PushF3ViaMenu();
    if (frame == 2) machine.Keys().PushExtended(kF5);  // to row 415
  };
  // The full page offers the image save: leave its prompt with Esc, which saves nothing.
  host.on_input_wait = [&] {
    if (!machine.Keys().KeyPressed()) machine.Keys().PushAscii(27);
  };
  frames.at_end = [&](int frame, const FrameReport&) {
    rows.push_back(program.Paging().CurrentRow());
    if (frame == 5) {
      // The row is read after the frame's increment: 419 at the end of frame 5 means that row 418
      // was the last one drawn, at screen row 478.
      EXPECT_FALSE(Empty(0, 0, 60 + 418, 639, 60 + 418));
    }
    if (frame == 6) {
      // Row 419 was drawn at the bottom of the screen, then the screen was cleared for the restart.
      EXPECT_TRUE(Empty(0, 0, 60, 639, 479));
      EXPECT_EQ(machine.Screen().VisiblePage(), 0);
    }
  };
  EXPECT_EQ(Run(program), 0);
  // Frame 1 switches and ends at row 1. F5 moves frame 2 to row 415, which the increment makes
  // 416. Frame 6 draws row 419, restarts and ends at row 1 like a switch.
  EXPECT_EQ(rows, (std::vector<int16_t>{1, 1, 416, 417, 418, 419, 1, 2, 3}));
}

TEST_F(DisplayModesTest, TheWaterfallPagesAfreshAfterASwitchBack) {
  MainProgram program(machine, &frames);
  // Enough for one page change: frame 2 switches back, frame 3 draws row 1, and so row 289 is
  // drawn in frame 291.
  frames.quit_after_frames = 300;
  int first_flip_row = -1;
  frames.at_start = [&](int frame) {
    if (frame == 1 || frame == 2) {
      PushF3ViaMenu();
    }
  };
  frames.at_end = [&](int, const FrameReport&) {
    // The count stays at 1 in the frames that follow, so only the first sighting is kept; -1 left
    // at the end would mean that no page change came.
    if (first_flip_row < 0 && program.Paging().FlipCount() == 1)
      first_flip_row = program.Paging().CurrentRow();
  };
  EXPECT_EQ(Run(program), 0);
  // The page change in the frame that drew row 289 sets the row to 279 before the increment.
  EXPECT_EQ(first_flip_row, 280);
}

TEST_F(DisplayModesTest, SwitchingWhilePage1IsShownShowsAndDrawsPage0) {
  MainProgram program(machine, &frames);
  frames.quit_after_frames = 14;
  frames.at_start = [&](int frame) {
    if (frame == 1) machine.Keys().PushExtended(kF5);  // the page changes ten frames later
    if (frame == 12) PushF3ViaMenu();
  };
  frames.at_end = [&](int frame, const FrameReport&) {
    if (frame == 11) {
      EXPECT_EQ(machine.Screen().VisiblePage(), 1);
      EXPECT_FALSE(program.Paging().ShowingPage0());
    }
    // Looked at one frame after the switch, because the switching frame itself leaves the
    // waterfall empty. Row 1, at screen row 61, must have landed on the page that is shown.
    if (frame == 13) {
      EXPECT_EQ(machine.Screen().VisiblePage(), 0);
      EXPECT_TRUE(program.Paging().ShowingPage0());
      EXPECT_EQ(program.Paging().DrawPage(), 0);
      EXPECT_FALSE(Empty(0, 0, 61, 639, 61));
    }
  };
  EXPECT_EQ(Run(program), 0);
}

TEST_F(DisplayModesTest, TheVuMeterKeepsItsStateAcrossASwitch) {
  MainProgram program(machine, &frames);
  frames.quit_after_frames = 5;
  frames.at_start = [&](int frame) {
    if (frame == 1) {
      machine.Keys().PushExtended(kF1);
      machine.Keys().PushExtended(kF9);
    }
    if (frame == 2) PushF3ViaMenu();
  };
  EXPECT_EQ(Run(program), 0);
  EXPECT_TRUE(program.Layout().HiResMode());
  EXPECT_FALSE(program.Layout().VuMeterOn());
  // The meter's corner must stay black although the switch draws the top area anew.
  EXPECT_TRUE(Empty(0, 0, 0, 105, 28));
}

TEST_F(DisplayModesTest, WithoutA640x480ModeTheProgramSaysSoAndStaysIn640x350) {
  machine.Screen().SetLargestGraphicsHeight(350);
  MainProgram program(machine, &frames);
  frames.quit_after_frames = 4;
  std::vector<int> message_screen;
  int beeps_when_seen = 0;
  double switch_started_s = 0;
  double switch_ended_s = 0;
  host.on_service = [&] {
    // Looked at during the first pause after the beeps began.
    if (host.beeps == 2 && message_screen.empty()) {
      message_screen = Box(0, 0, 0, 639, 349);
      beeps_when_seen = host.beeps;
    }
  };
  frames.at_start = [&](int frame) {
    if (frame == 1) {
      PushF3ViaMenu();
      switch_started_s = Seconds();
    }
  };
  frames.at_end = [&](int frame, const FrameReport&) {
    if (frame != 1) return;
    switch_ended_s = Seconds();
    EXPECT_FALSE(program.Layout().HiResMode());
    EXPECT_FALSE(program.Menu().MenuActive());
    EXPECT_EQ(program.Paging().CurrentRow(), 1);
    EXPECT_EQ(machine.Screen().Height(), 350);
    EXPECT_EQ(machine.Screen().PageCount(), 2);
    EXPECT_EQ(program.Paging().BottomRow(), 289);
    EXPECT_TRUE(Empty(0, 0, 60, 639, 349));
    EXPECT_EQ(program.Surface().TextWidth("A"), 8);  // the default font again
  };
  EXPECT_EQ(Run(program), 0);
  EXPECT_EQ(host.beeps, 11);  // one at the failure, ten with the message
  EXPECT_EQ(host.speaker_hz, 0);
  // At least 20.55 s must pass on the host's clock: 2.05 s for each of the ten message beeps and
  // 0.05 s more.
  EXPECT_GE(switch_ended_s - switch_started_s, 10 * 2.05 + 0.05);

  ASSERT_FALSE(message_screen.empty());
  EXPECT_EQ(beeps_when_seen, 2);
  // Two lines: yellow from row 174, grey from row 225, both from x 200, each readable whole.
  int yellow_top = 349, yellow_bottom = 0, yellow_left = 639, yellow_right = 0, grey_left = 639,
      grey_right = 0;
  int grey_top = 349;
  for (int y = 0; y < 350; ++y) {
    for (int x = 0; x < 640; ++x) {
      const int colour = message_screen[y * 640 + x];
      if (colour == 14) {
        yellow_top = std::min(yellow_top, y);
        yellow_bottom = std::max(yellow_bottom, y);
        yellow_left = std::min(yellow_left, x);
        yellow_right = std::max(yellow_right, x);
      } else if (colour == 7) {
        grey_top = std::min(grey_top, y);
        grey_left = std::min(grey_left, x);
        grey_right = std::max(grey_right, x);
      } else {
        // A pixel of a third colour fails, so remains of the waterfall or the top area under the
        // message would be noticed.
        EXPECT_EQ(colour, 0) << x << "," << y;
      }
    }
  }
  EXPECT_NEAR(yellow_top, 174, 1);
  EXPECT_NEAR(grey_top, 225, 1);
  EXPECT_GE(yellow_bottom - yellow_top, 11);  // capitals at least 12 pixels tall
  EXPECT_GE(yellow_left, 200);
  EXPECT_GE(grey_left, 200);
  EXPECT_LT(yellow_right, 639);  // nothing runs into the edge of the screen
  EXPECT_LT(grey_right, 639);
  // The yellow line has to reach well across the screen, which a text cut short would not.
  EXPECT_GT(yellow_right, 500);
}

TEST_F(DisplayModesTest, WithoutAnyGraphicsOnTheWayBackTheProgramEndsWithAMessage) {
  MainProgram program(machine, &frames);
  frames.quit_after_frames = 10;
  double switch_started_s = 0;
  frames.at_start = [&](int frame) {
    if (frame == 1) PushF3ViaMenu();
    if (frame == 2) {
      // Graphics go only after frame 1 has reached 640x480, so it is the way back that fails.
      machine.Screen().SetGraphicsAvailable(false);
      PushF3ViaMenu();
      switch_started_s = Seconds();
    }
  };
  EXPECT_EQ(Run(program), 0);
  // The exit code 0 alone would also fit a run that reached its ten frames.
  EXPECT_TRUE(ended_by_exit);
  EXPECT_EQ(output.str(), "Unsuccessful! -- Return to 640x350 mode by restart program\n");
  EXPECT_EQ(machine.Screen().CurrentMode(), platform::Video::Mode::kText);
  EXPECT_EQ(TextRow(0), "Unsuccessful! -- Return to 640x350 mode by restart program");
  EXPECT_GE(Seconds() - switch_started_s, 20.0);
  EXPECT_TRUE(machine.Dma().Masked());  // the capture was stopped
}

TEST_F(DisplayModesTest, WithoutAnyGraphicsAfterTheFailedSwitchTheProgramEndsWithAMessage) {
  MainProgram program(machine, &frames);
  frames.quit_after_frames = 10;
  frames.at_start = [&](int frame) {
    if (frame == 1) {
      // Set before the keys are handled, so that 640x480 fails first and the return to 640x350
      // fails after it.
      machine.Screen().SetGraphicsAvailable(false);
      PushF3ViaMenu();
    }
  };
  EXPECT_EQ(Run(program), 0);
  EXPECT_TRUE(ended_by_exit);
  // Only the beep of the failure sounds: the ten that go with the message on the graphics screen
  // never start, unlike the 11 counted when 640x350 still works.
  EXPECT_EQ(host.beeps, 1);
  EXPECT_EQ(output.str(), "Unsuccessful! -- Return to 640x350 mode by restart program\n");
  EXPECT_TRUE(machine.Dma().Masked());
}

TEST_F(DisplayModesTest, F3WithoutTheMenuDoesNothing) {
  MainProgram program(machine, &frames);
  frames.quit_after_frames = 3;
  frames.at_start = [&](int frame) {
    if (frame == 1) machine.Keys().PushExtended(kF3);
  };
  EXPECT_EQ(Run(program), 0);
  EXPECT_FALSE(program.Layout().HiResMode());
  EXPECT_EQ(program.Surface().GetDisplayMode(), display::Surface::kMode640x350);
}

}  // namespace
}  // namespace talven::core
