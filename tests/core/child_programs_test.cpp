/*
 * Runs the main program on a headless machine in virtual time and checks what happens around a
 * child program started from the keyboard: the picture list and viewer behind F8, and the
 * auxiliary program behind Alt-minus. Keys are queued at a chosen frame, and hooks at the start
 * and end of frames look at the screen, the menu and the paging while the program runs. After the
 * run, the child's log, the speaker events, the printed text and the DOS error code tell which
 * path was taken. A failure shows in the length of the frame, as its waits pass in virtual time.
 */
#include "core/child_programs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_generators.h"
#include "core/main_program.h"
#include "support/scratch_directory.h"
#include "support/scripted_frames.h"
#include "support/test_child.h"
#include "support/test_machine.h"
#include "support/tone_columns.h"

namespace talven::core {
namespace {

namespace fs = std::filesystem;
using testing::InstallChild;

// The main program on a headless machine whose DOS current directory, program directory and drives
// are scratch directories; the stand-in child notes in CHILD.LOG of the current directory that it ran.
class ChildProgramsTest : public ::testing::Test {
 protected:
  ChildProgramsTest() {
    // The tone gives the machine a sound card to find and draws a known column in the waterfall.
    test.machine.SoundCard().AttachSource(std::make_unique<platform::ToneAudioSource>(1000.0));
    test.machine.Files().SetCurrentDirectory(current.Path());
    test.machine.Exec().SetProgramDirectory(programs.Path());
    test.machine.Exec().Paths().SetDrivesDirectory(drives.Path());
  }

  // Runs the program, with the keys given pushed at the start of frame 2, to the end of frame 3.
  // Returns the virtual time frame 2 took.
  int64_t RunWithKeysInFrame2(std::function<void()> push_keys) {
    // Frames 0 to 3: the child runs in frame 2, and frame 3 shows that the program carries on
    // after it.
    frames.quit_after_frames = 4;
    int64_t frame_2_start_us = 0;
    int64_t frame_2_us = 0;
    frames.at_start = [&](int frame) {
      if (frame != 2) return;
      frame_2_start_us = test.host.Time().NowMicros();
      push_keys();
    };
    // The test's own at_end is wrapped, not replaced, so it must be set before this method is
    // called. An at_start set by a test would be lost.
    const auto checks = frames.at_end;
    frames.at_end = [&](int frame, const FrameReport& report) {
      if (frame == 2) frame_2_us = test.host.Time().NowMicros() - frame_2_start_us;
      if (checks) checks(frame, report);
    };
    try {
      program.Run();
    } catch (const testing::ProgramEnded&) {
      // The run should stop at the frame limit, so a ProgramEnded here is a failure even if the
      // checks so far have passed.
      ADD_FAILURE() << "the program ended by itself";
    }
    return frame_2_us;
  }

  // The order in the queue matters: F1 opens the menu, from which F8 is then taken.
  void PushMenuAndF8() {
    test.machine.Keys().PushExtended(platform::scan::kF1);
    test.machine.Keys().PushExtended(platform::scan::kF8);
  }

  int Pixel(int x, int y) {
    return test.machine.Screen().PagePixels(0)[y * platform::Video::kGraphicsWidth + x];
  }
  // When each beep (1000 Hz) started, in milliseconds of virtual time.
  std::vector<int64_t> BeepStartsMs() const {
    // Events at other frequencies are passed over, and times are cut to whole milliseconds.
    std::vector<int64_t> starts;
    for (const auto& event : test.host.SpeakerEvents()) {
      if (event.frequency_hz == 1000) starts.push_back(event.time_us / 1000);
    }
    return starts;
  }
  std::string ChildLog() const { return current.ReadFile("CHILD.LOG"); }
  // Reads the text cells even while graphics are shown, so a test can see what was on the text
  // screen before the graphics returned.
  char TextCell(int column, int row) {
    return static_cast<char>(test.machine.Screen().CellAt(column, row).character);
  }

  // The program is declared last because it uses the machine and the frames; it is built after
  // them and destroyed before them.
  testing::ScratchDirectory current;
  testing::ScratchDirectory programs;
  testing::ScratchDirectory drives;
  testing::TestMachine test;
  testing::ScriptedFrames frames;
  MainProgram program{test.machine, &frames};
};

TEST_F(ChildProgramsTest, F8WritesThePictureListRunsTheViewerAndReturnsToAFreshWaterfall) {
  current.WriteFile("SAVED.GIF", "GIF87a");
  InstallChild(programs.Path() / "talview");
  const int column = testing::ToneColumn(1000.0);
  frames.at_end = [&](int frame, const FrameReport&) {
    // Frames 0 to 2 drew the tone in rows 0 to 2 before F8.
    if (frame == 1) {
      // Shows that the tone does reach this column, so the zeros after F8 mean cleared rows.
      // Waterfall row 1 lies at y = 61, as the waterfall begins at y = 60.
      EXPECT_NE(Pixel(column, 61), 0);
    }
    if (frame != 2) return;
    for (int y = 60; y <= 62; ++y) EXPECT_EQ(Pixel(column, y), 0) << "row " << y;
    EXPECT_EQ(Pixel(column, 59), 14);  // the top area is drawn again: the axis tick at 1000 Hz
    EXPECT_FALSE(program.Menu().MenuActive());
    EXPECT_EQ(program.Paging().CurrentRow(), 1);  // RestoreAfterChild set 0; the frame then advanced it
    EXPECT_EQ(test.machine.Screen().CurrentMode(), platform::Video::Mode::kGraphics);
    EXPECT_EQ(test.machine.Screen().Height(), 350);
    EXPECT_EQ(test.machine.Screen().PageCount(), 2);
    EXPECT_EQ(test.machine.Screen().VisiblePage(), 0);
    // Counted from the top of the waterfall: 60 + 289 = 349, the last of 350 screen rows.
    EXPECT_EQ(program.Paging().BottomRow(), 289);
  };
  const int64_t frame_us = RunWithKeysInFrame2([this] { PushMenuAndF8(); });
  EXPECT_EQ(ChildLog(), "ran\n");
  // The newlines on both sides ask for a line that holds this name and nothing else.
  EXPECT_NE(current.ReadFile("TLV.PIC").find("\nSAVED.GIF\n"), std::string::npos);
  EXPECT_LT(frame_us, 1'000'000);  // no failure waits
  EXPECT_TRUE(BeepStartsMs().empty());
  EXPECT_EQ(program.Children().DosErrorCode(), 0);
}

TEST_F(ChildProgramsTest, F8WithoutTheInterpreterShows2WaitsAndStillRunsTheViewer) {
  InstallChild(programs.Path() / "talview");
  test.machine.Exec().SetCommandInterpreterPresent(false);
  frames.at_end = [&](int frame, const FrameReport&) {
    if (frame != 2) return;
    // What the text screen held when the graphics came back.
    EXPECT_EQ(TextCell(0, 0), '2');
    EXPECT_EQ(TextCell(1, 0), ' ');
    EXPECT_EQ(TextCell(0, 1), ' ');
  };
  const int64_t frame_us = RunWithKeysInFrame2([this] { PushMenuAndF8(); });
  // The printed 2 is the DOS error code for a file not found.
  EXPECT_EQ(test.output.str(), "2\n");
  // The wait in microseconds plus two beeps of 50 ms each.
  EXPECT_GE(frame_us, ChildPrograms::kListFailureWaitMs * 1000 + 2 * 50'000);
  const std::vector<int64_t> beeps = BeepStartsMs();
  ASSERT_EQ(beeps.size(), 2U);
  // From start to start: the first beep of 50 ms, then the whole wait.
  EXPECT_EQ(beeps[1] - beeps[0], 50 + ChildPrograms::kListFailureWaitMs);
  EXPECT_EQ(ChildLog(), "ran\n");
  // The list is written through the command interpreter, so no file appears without it, yet the
  // viewer has still run.
  EXPECT_FALSE(fs::exists(current.Path() / "TLV.PIC"));
}

TEST_F(ChildProgramsTest, F8WithoutTheViewerBeepsTwiceTwoSecondsApartWithoutText) {
  frames.at_end = [&](int frame, const FrameReport&) {
    if (frame != 2) return;
    EXPECT_EQ(TextCell(0, 0), ' ');
    EXPECT_EQ(test.machine.Screen().CurrentMode(), platform::Video::Mode::kGraphics);
    EXPECT_FALSE(program.Menu().MenuActive());
  };
  const int64_t frame_us = RunWithKeysInFrame2([this] { PushMenuAndF8(); });
  // File not found, as no viewer was installed in the program directory.
  EXPECT_EQ(program.Children().DosErrorCode(), 2);
  EXPECT_GE(frame_us, ChildPrograms::kViewerFailureWaitMs * 1000 + 2 * 50'000);
  // The wait for a failed list is the longer one, so a shorter frame shows that only the viewer
  // failed.
  EXPECT_LT(frame_us, ChildPrograms::kListFailureWaitMs * 1000);
  const std::vector<int64_t> beeps = BeepStartsMs();
  ASSERT_EQ(beeps.size(), 2U);
  EXPECT_EQ(beeps[1] - beeps[0], 50 + ChildPrograms::kViewerFailureWaitMs);
  EXPECT_EQ(test.output.str(), "");
}

TEST_F(ChildProgramsTest, ReturnFrom640x480KeepsThatModeWithBottomRow419) {
  InstallChild(programs.Path() / "talview");
  frames.at_end = [&](int frame, const FrameReport&) {
    if (frame == 0) {
      // F3 from the menu in frame 1: 640x480, the waterfall from its top.
      test.machine.Keys().PushExtended(platform::scan::kF1);
      // Queued at the end of frame 0, so frame 1 takes both keys and the mode has changed before
      // F8 comes in frame 2.
      test.machine.Keys().PushExtended(platform::scan::kF3);
    }
    if (frame == 1) {
      // Without this, a mode change that never happened could be mistaken for one lost on return
      // from the child.
      ASSERT_TRUE(program.Layout().HiResMode());
    }
    if (frame == 2) {
      EXPECT_EQ(test.machine.Screen().Height(), 480);
      EXPECT_EQ(test.machine.Screen().PageCount(), 1);
      EXPECT_EQ(program.Surface().GetDisplayMode(), display::Surface::kMode640x480);
      // 60 + 419 = 479, the last of 480 screen rows.
      EXPECT_EQ(program.Paging().BottomRow(), 419);
      EXPECT_EQ(program.Paging().CurrentRow(), 1);
    }
  };
  RunWithKeysInFrame2([this] { PushMenuAndF8(); });
  EXPECT_EQ(ChildLog(), "ran\n");
}

TEST_F(ChildProgramsTest, AltMinusRunsTheAuxiliaryProgramWithOrWithoutTheMenu) {
  InstallChild(drives.Path() / "drive_c" / "KOVRA" / "VEK.EXE");
  for (const bool with_menu : {false, true}) {
    // Both rounds share the current directory, so a log left by the first would hide a child that
    // did not run in the second. In the first round there is no log, and remove just returns
    // false.
    fs::remove(current.Path() / "CHILD.LOG");
    // Each round has its own machine and program, so no menu state, keys or time carry over.
    testing::TestMachine machine;
    machine.machine.SoundCard().AttachSource(std::make_unique<platform::ToneAudioSource>(1000.0));
    machine.machine.Files().SetCurrentDirectory(current.Path());
    machine.machine.Exec().Paths().SetDrivesDirectory(drives.Path());
    testing::ScriptedFrames scripted;
    // Starts as false, so the check also fails if frame 1 never reaches its end.
    bool menu_closed = false;
    scripted.at_start = [&](int frame) {
      if (frame != 1) return;
      if (with_menu) machine.machine.Keys().PushExtended(platform::scan::kF1);
      machine.machine.Keys().PushExtended(platform::scan::kAltMinus);
    };
    scripted.quit_after_frames = 3;
    MainProgram aux_program(machine.machine, &scripted);
    // Set after the program is built because it looks at that program's menu. The program holds a
    // pointer to the frames, so the later assignment still takes effect.
    scripted.at_end = [&](int frame, const FrameReport&) {
      if (frame == 1) menu_closed = !aux_program.Menu().MenuActive();
    };
    aux_program.Run();
    EXPECT_EQ(ChildLog(), "ran *\n") << "with menu " << with_menu;
    EXPECT_TRUE(menu_closed) << "with menu " << with_menu;
  }
}

TEST_F(ChildProgramsTest, MissingAuxiliaryProgramGoesUnremarked) {
  frames.at_end = [&](int frame, const FrameReport&) {
    if (frame != 2) return;
    EXPECT_EQ(TextCell(0, 0), ' ');
    EXPECT_EQ(test.machine.Screen().CurrentMode(), platform::Video::Mode::kGraphics);
  };
  const int64_t frame_us =
      RunWithKeysInFrame2([this] { test.machine.Keys().PushExtended(platform::scan::kAltMinus); });
  EXPECT_EQ(program.Children().DosErrorCode(), 3);  // not even its directory is there
  // Neither a wait, a beep nor a text follows, unlike a missing viewer, which beeps twice with a
  // wait between. Only the error code tells that the start failed.
  EXPECT_LT(frame_us, 1'000'000);
  EXPECT_TRUE(BeepStartsMs().empty());
  EXPECT_EQ(test.output.str(), "");
}

}  // namespace
}  // namespace talven::core
