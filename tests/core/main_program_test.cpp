/*
 * Runs the whole main program on a test machine and checks what its frames leave on the screen,
 * the sound card and the speaker. A test attaches an audio source if it needs input, builds the
 * program around the scripted frames, sets the hooks and then calls RunToEnd. The at_start hook
 * feeds keys in before a frame's work, and at_end reads the program's state while it is still
 * running. What must hold after the exit, such as text mode and a stopped capture, is checked once
 * RunToEnd has returned. The beep test calls its method directly and runs no frames.
 */
#include "core/main_program.h"

#include <gtest/gtest.h>

#include <memory>

#include "audio/audio_generators.h"
#include "support/scripted_frames.h"
#include "support/test_machine.h"
#include "support/tone_columns.h"

namespace talven::core {
namespace {

// A source whose samples stay at one value: a silent input.
class ConstantSource final : public platform::TimedAudioSource {
 public:
  // 128 is the middle of the unsigned 8-bit range, so it stands for no signal; 0 would be the
  // lowest level.
  void Read(int64_t, std::span<uint8_t> out) override { std::fill(out.begin(), out.end(), uint8_t{128}); }
};

// A tone for a number of samples, then silence.
class ToneThenSilence final : public platform::TimedAudioSource {
 public:
  ToneThenSilence(double frequency_hz, int64_t tone_samples)
      : tone_(frequency_hz), tone_samples_(tone_samples) {}
  // The card starts only the source attached to it, so the start is passed on to the inner tone,
  // which then runs at the same rate and from the same time.
  void Start(double rate_hz, int64_t now_us) override {
    TimedAudioSource::Start(rate_hz, now_us);
    tone_.Start(rate_hz, now_us);
  }
  // The tone fills the whole block first and the part past its end is then overwritten, so a block
  // may straddle the end. With 12288 tone samples, a block read at position 12000 keeps its first
  // 288 samples and is 128 from there on.
  void Read(int64_t position, std::span<uint8_t> out) override {
    tone_.Read(position, out);
    for (size_t i = 0; i < out.size(); ++i)
      if (position + static_cast<int64_t>(i) >= tone_samples_) out[i] = 128;
  }

 private:
  platform::ToneAudioSource tone_;
  int64_t tone_samples_;
};

class MainProgramTest : public ::testing::Test {
 protected:
  void Attach(std::unique_ptr<platform::AudioSource> source) {
    test.machine.SoundCard().AttachSource(std::move(source));
  }
  int Pixel(int page, int x, int y) {
    return test.machine.Screen().PagePixels(page)[y * platform::Video::kGraphicsWidth + x];
  }
  // The pixels of a screen box, for comparing a status value with the same text drawn elsewhere.
  std::vector<int> Box(int x1, int y1, int x2, int y2) {
    // Both corners are included and pixels go row by row, so boxes of equal size compare element
    // by element.
    std::vector<int> pixels;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) pixels.push_back(Pixel(0, x, y));
    return pixels;
  }

  testing::TestMachine test;
  // The hooks capture the locals of a test by reference while this member outlives them, so they
  // may be called only during RunToEnd.
  testing::ScriptedFrames frames;
};

TEST_F(MainProgramTest, ToneOf1000HzShowsAsMaxFreqOnScreen) {
  Attach(std::make_unique<platform::ToneAudioSource>(1000.0));
  MainProgram program(test.machine, &frames);
  std::vector<int> shown_box;
  frames.at_end = [&](int frame, const FrameReport& report) {
    if (frame == 3) {
      EXPECT_EQ(program.MaxFreqHz(), 1000);
      EXPECT_EQ(report.max_freq_text, "1000");
      // Copied while the frame is still on screen. If frame 3 never came, the box would stay empty
      // and the comparison at the end would fail.
      shown_box = Box(570, 0, 639, 8);
    }
  };
  EXPECT_EQ(testing::RunToEnd(program), 0);
  // Bin 500 for 1000 Hz means 2 Hz per bin.
  EXPECT_EQ(program.Row().PeakBin(), 500);

  // The same text drawn by the surface itself, in the yellow of the status values.
  display::Surface& surface = program.Surface();
  // The program has ended by now, so graphics mode is opened again before the expected text is
  // drawn.
  surface.OpenGraphics();
  surface.SetDisplayMode(display::Surface::kMode640x350);
  surface.SetDrawColour(14);
  surface.WriteTextAt(570, 0, "1000");
  EXPECT_EQ(shown_box, Box(570, 0, 639, 8));
}

TEST_F(MainProgramTest, FirstRowIsScreenRow60AndRowsFollowDownwards) {
  Attach(std::make_unique<platform::ToneAudioSource>(1000.0));
  MainProgram program(test.machine, &frames);
  frames.quit_after_frames = 3;
  std::vector<int> row_60_column_of_1000_hz;
  const int column = testing::ToneColumn(1000.0);
  frames.at_end = [&](int frame, const FrameReport&) {
    if (frame == 0) {
      // The counter already names the next row: row 0 was drawn at screen row 60, and row 1 will
      // go to 61, which must still be black.
      EXPECT_EQ(program.Paging().CurrentRow(), 1);
      // Kept in a vector so that the size check after the run proves that this hook ran for frame
      // 0.
      row_60_column_of_1000_hz.push_back(Pixel(0, column, 60));
      EXPECT_EQ(Pixel(0, column, 61), 0);
      EXPECT_EQ(Pixel(0, column, 59), 14);  // the axis tick at 1000 Hz ends at row 59
    }
    if (frame == 1) {
      EXPECT_NE(Pixel(0, column, 61), 0);
    }
  };
  EXPECT_EQ(testing::RunToEnd(program), 0);
  ASSERT_EQ(row_60_column_of_1000_hz.size(), 1u);
  EXPECT_NE(row_60_column_of_1000_hz[0], 0);
}

TEST_F(MainProgramTest, AltXEndsAfterItsFrameInTextModeWithTheCaptureStopped) {
  Attach(std::make_unique<platform::ToneAudioSource>(700.0));
  MainProgram program(test.machine, &frames);
  // Far above the expected last frame, so that an ignored Alt+X shows as a wrong last_frame.
  frames.quit_after_frames = 1000;
  int last_frame = -1;
  frames.at_start = [&](int frame) {
    if (frame == 2) test.machine.Keys().PushExtended(platform::scan::kAltX);
  };
  frames.at_end = [&](int frame, const FrameReport&) { last_frame = frame; };
  EXPECT_EQ(testing::RunToEnd(program), 0);
  EXPECT_EQ(last_frame, 2);
  EXPECT_EQ(test.machine.Screen().CurrentMode(), platform::Video::Mode::kText);
  EXPECT_TRUE(test.machine.Dma().Masked());
  EXPECT_FALSE(test.machine.SoundCard().Transferring());
}

TEST_F(MainProgramTest, CtrlBreakAndUnknownKeysDoNotEndTheProgram) {
  Attach(std::make_unique<platform::ToneAudioSource>(700.0));
  MainProgram program(test.machine, &frames);
  frames.quit_after_frames = 5;
  int frames_run = 0;
  frames.at_start = [&](int frame) {
    if (frame == 1) test.machine.Keys().PushCtrlBreak();
    if (frame == 2) test.machine.Keys().PushExtended(68);  // F10
    if (frame == 3) test.machine.Keys().PushAscii('q');
  };
  frames.at_end = [&](int, const FrameReport&) { ++frames_run; };
  EXPECT_EQ(testing::RunToEnd(program), 0);
  // Reaching the scripted limit of 5 shows that none of the three inputs ended the run early.
  EXPECT_EQ(frames_run, 5);
  EXPECT_FALSE(test.machine.Keys().BreakCheck());
}

TEST_F(MainProgramTest, PlusAndMinusChangeTheGainOneKeyPerFrame) {
  Attach(std::make_unique<platform::ToneAudioSource>(700.0));
  MainProgram program(test.machine, &frames);
  frames.quit_after_frames = 4;
  std::vector<int> gains;
  frames.at_start = [&](int frame) {
    // All three keys wait in the buffer from the start, and each frame takes one. From 150 in
    // steps of 15 the gain goes to 165, 180 and back to 165; the fourth frame finds no key and
    // leaves it there.
    if (frame == 0) {
      test.machine.Keys().PushAscii('+');
      test.machine.Keys().PushAscii('+');
      test.machine.Keys().PushAscii('-');
    }
  };
  frames.at_end = [&](int, const FrameReport&) { gains.push_back(program.Analysis().Gain()); };
  EXPECT_EQ(testing::RunToEnd(program), 0);
  EXPECT_EQ(gains, (std::vector<int>{165, 180, 165, 165}));
}

TEST_F(MainProgramTest, SilenceKeepsThePreviousFrequency) {
  Attach(std::make_unique<ConstantSource>());
  MainProgram program(test.machine, &frames);
  frames.quit_after_frames = 2;
  // With no earlier tone, the frequency that is kept is the initial 0.
  frames.at_end = [&](int, const FrameReport& report) { EXPECT_EQ(report.max_freq_text, "0"); };
  EXPECT_EQ(testing::RunToEnd(program), 0);
  EXPECT_EQ(program.Row().PeakBin(), 0);
}

TEST_F(MainProgramTest, SilenceAfterAToneKeepsShowingItsFrequency) {
  // The tone lasts 12288 samples. The frames checked are 1, within the tone, and 5, after it;
  // those between are left open.
  Attach(std::make_unique<ToneThenSilence>(1000.0, 3 * 4096));
  MainProgram program(test.machine, &frames);
  frames.quit_after_frames = 6;
  std::vector<std::string> shown;
  frames.at_end = [&](int, const FrameReport& report) { shown.emplace_back(report.max_freq_text); };
  EXPECT_EQ(testing::RunToEnd(program), 0);
  ASSERT_EQ(shown.size(), 6u);
  EXPECT_EQ(shown[1], "1000");
  EXPECT_EQ(shown[5], "1000");  // the last frames are silent: the previous frequency stays
}

TEST_F(MainProgramTest, StatusValuesAreYellowFromTheFirstFrame) {
  Attach(std::make_unique<platform::ToneAudioSource>(1000.0));
  MainProgram program(test.machine, &frames);
  frames.quit_after_frames = 1;
  std::vector<int> cpu_time_colours;
  frames.at_end = [&](int, const FrameReport&) {
    // Collects every pixel that is not black in the box of the CPU time, whatever digits it shows,
    // since the value itself is not fixed by the test.
    for (int y = 10; y <= 18; ++y)
      for (int x = 570; x <= 605; ++x)
        if (Pixel(0, x, y) != 0) cpu_time_colours.push_back(Pixel(0, x, y));
  };
  EXPECT_EQ(testing::RunToEnd(program), 0);
  // Without this check an undrawn value would pass, as a count of 0 equals a size of 0.
  ASSERT_FALSE(cpu_time_colours.empty());
  EXPECT_EQ(std::count(cpu_time_colours.begin(), cpu_time_colours.end(), 14),
            static_cast<long>(cpu_time_colours.size()));
}

TEST_F(MainProgramTest, NoInputMeansNoSoundCard) {
  // No source is attached, which the program reports as a missing card; it still ends with code 0,
  // unlike the missing display below.
  MainProgram program(test.machine, &frames);
  EXPECT_EQ(testing::RunToEnd(program), 0);
  EXPECT_EQ(test.output.str(), "Sound Blaster not found!\n");
  EXPECT_EQ(test.machine.Screen().CurrentMode(), platform::Video::Mode::kText);
}

TEST_F(MainProgramTest, NoDisplayEndsAtTheFirstDrawingWithCode1AndStopsTheCapture) {
  Attach(std::make_unique<platform::ToneAudioSource>(700.0));
  test.machine.Screen().SetGraphicsAvailable(false);
  MainProgram program(test.machine, &frames);
  EXPECT_EQ(testing::RunToEnd(program), 1);
  EXPECT_EQ(test.output.str(), std::string(display::Surface::kNotInitialisedMessage) + "\n");
  // The exit on an error must stop the DMA channel and the card just as a normal quit does.
  EXPECT_TRUE(test.machine.Dma().Masked());
  EXPECT_FALSE(test.machine.SoundCard().Transferring());
}

TEST_F(MainProgramTest, BeepSoundsThenSilencesTheSpeaker) {
  MainProgram program(test.machine);
  const int64_t start_us = test.machine.Time().NowMicros();
  program.Beep();
  EXPECT_EQ(test.host.SpeakerHz(), 0);
  // The beep takes exactly 50 ms on the machine's own clock, and the speaker must be off when the
  // call returns.
  EXPECT_EQ(test.machine.Time().NowMicros() - start_us, 50'000);
}

}  // namespace
}  // namespace talven::core

namespace talven::core {
namespace {

TEST_F(MainProgramTest, AltEqualsTogglesTheTestTone) {
  Attach(std::make_unique<platform::ToneAudioSource>(700.0));
  MainProgram program(test.machine, &frames);
  frames.quit_after_frames = 3;
  std::vector<int> speaker_hz;
  frames.at_start = [&](int frame) {
    // Frame 0 turns the tone on and frame 1 turns it off. Frame 2 gets no key and shows that it
    // stays off.
    if (frame < 2) test.machine.Keys().PushExtended(platform::scan::kAltEquals);
  };
  frames.at_end = [&](int, const FrameReport&) { speaker_hz.push_back(test.host.SpeakerHz()); };
  EXPECT_EQ(testing::RunToEnd(program), 0);
  EXPECT_EQ(speaker_hz, (std::vector<int>{900, 0, 0}));
}

}  // namespace
}  // namespace talven::core
