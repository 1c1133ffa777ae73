#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/audio_generators.h"
#include "core/main_program.h"
#include "support/scratch_directory.h"
#include "support/scripted_frames.h"
#include "support/test_machine.h"

namespace talven::core {
namespace {

constexpr int kWidth = platform::Video::kGraphicsWidth;

// F7 in the running program: the save under the typed name, the line across the waterfall at the row
// the program is on, and the menu left off.
TEST(SaveImageCommandTest, F7SavesMarksTheProgramsRowAndLeavesTheMenuOff) {
  testing::ScratchDirectory scratch;
  testing::TestMachine test;
  test.machine.SoundCard().AttachSource(std::make_unique<platform::ToneAudioSource>(1000.0));
  test.machine.Files().SetCurrentDirectory(scratch.Path());
  testing::ScriptedFrames frames;
  MainProgram program(test.machine, &frames);
  frames.quit_after_frames = 3;
  frames.at_start = [&](int frame) {
    if (frame == 2) test.machine.Keys().PushExtended(platform::scan::kF7);
  };
  int row_at_save = -1;
  int prompts = 0;
  test.host.OnInputStarved([&] {
    // A key wait after the name is the menu holding the frame cycle: Alt-X ends it as it stands.
    if (++prompts > 1) {
      test.machine.Keys().PushExtended(platform::scan::kAltX);
      return;
    }
    row_at_save = program.Paging().CurrentRow();
    for (const char c : std::string_view("shot\r")) test.machine.Keys().PushAscii(static_cast<uint8_t>(c));
  });
  std::vector<uint8_t> line_row;
  frames.at_end = [&](int frame, const FrameReport&) {
    if (frame != 2) return;
    EXPECT_FALSE(program.Menu().MenuActive());
    const uint8_t* pixels = test.machine.Screen().PagePixels(0);
    const std::size_t start = static_cast<std::size_t>(display::kWaterfallTop + row_at_save) * kWidth;
    line_row.assign(pixels + start, pixels + start + kWidth);
  };
  EXPECT_EQ(testing::RunToEnd(program), 0);
  EXPECT_EQ(prompts, 1);
  EXPECT_EQ(scratch.Names(), std::vector<std::string>{"SHOT.GIF"});
  ASSERT_GE(row_at_save, 0);
  EXPECT_EQ(line_row, std::vector<uint8_t>(kWidth, 7));
}

}  // namespace
}  // namespace talven::core
