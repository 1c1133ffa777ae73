#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/audio_generators.h"
#include "core/main_program.h"
#include "support/scripted_frames.h"
#include "support/test_machine.h"

namespace talven::core {
namespace {

// The menu holds the frame cycle for a long time while the capture runs on underneath: the frames
// after it find a consistent ring and draw the tone where it belongs.
TEST(MenuHoldTest, CaptureRunsOnWhileTheMenuWaitsAndTheFramesGoOnAfterIt) {
  testing::TestMachine test;
  test.machine.SoundCard().AttachSource(std::make_unique<platform::ToneAudioSource>(1000.0));
  testing::ScriptedFrames frames;
  MainProgram program(test.machine, &frames);
  frames.quit_after_frames = 10;
  int starved_waits = 0;
  // Each wait for a key lets 10 ms pass: 7 s in the menu, then Esc.
  test.host.OnInputStarved([&] {
    if (++starved_waits == 700) test.machine.Keys().PushAscii(27);
  });
  frames.at_start = [&](int frame) {
    if (frame == 3) test.machine.Keys().PushExtended(platform::scan::kF1);
  };
  std::vector<std::string> cpu_times;
  std::vector<std::string> frequencies;
  frames.at_end = [&](int, const FrameReport& report) {
    cpu_times.push_back(program.Capture().CpuTimeText());
    frequencies.emplace_back(report.max_freq_text);
  };
  const int64_t start_us = test.machine.Time().NowMicros();
  EXPECT_EQ(testing::RunToEnd(program), 0);
  EXPECT_GE(test.machine.Time().NowMicros() - start_us, 7'000'000);
  ASSERT_EQ(frequencies.size(), 10u);
  for (const std::string& frequency : frequencies) EXPECT_EQ(frequency, "1000");
  // The frame after the menu may report a missed half (100 or more); the ones after it are normal.
  EXPECT_LT(std::stoi(cpu_times[9]), 100);
  EXPECT_FALSE(program.Menu().MenuActive());
}

}  // namespace
}  // namespace talven::core
