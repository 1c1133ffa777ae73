/*
 * Runs the audio inputs that need no live device, a tone, a demo signal and sound files, and the
 * parsing of the text that selects an input. Each source is started at the card's rate from time 0
 * and then read by absolute sample position, so a test can start anywhere in the stream or skip
 * ahead. Frequency and level are judged from the unsigned 8-bit samples themselves, with 128 as
 * the resting level. The option tests go from the text to a parsed choice, and on to an opened
 * source, an error or a reason why there is none.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "audio/audio_file_source.h"
#include "audio/audio_generators.h"
#include "audio/audio_input_option.h"

namespace talven::platform {
namespace {

// One sample every 122 microseconds, about 8196.72 Hz.
constexpr double kCardRateHz = 1e6 / 122;

// Frequency from upward crossings of the silence level.
double MeasuredFrequencyHz(const std::vector<uint8_t>& samples) {
  int crossings = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    // Below on one side and at or above on the other counts a rise once even when a sample sits
    // exactly on 128: 127, 128, 129 is one crossing.
    if (samples[i - 1] < 128 && samples[i] >= 128) ++crossings;
  }
  // One crossing more or less in 8192 samples shifts the result by about 1 Hz, so callers'
  // tolerances must allow for the cut-off periods at both ends.
  return crossings * kCardRateHz / static_cast<double>(samples.size());
}

// The buffer starts at 0, not at the silence level, so samples that Read failed to fill would
// stand out as a full negative swing.
std::vector<uint8_t> ReadAll(AudioSource& source, int64_t position, size_t count) {
  std::vector<uint8_t> samples(count);
  source.Read(position, samples);
  return samples;
}

TEST(AudioSourcesTest, ToneHasItsFrequencyAndAModerateLevel) {
  ToneAudioSource tone(1000.0);
  tone.Start(kCardRateHz, 0);
  const auto samples = ReadAll(tone, 0, 8192);
  EXPECT_NEAR(MeasuredFrequencyHz(samples), 1000.0, 2.0);
  // The swing is 40 steps either side of 128, hence 168 here and 88 below.
  EXPECT_EQ(*std::max_element(samples.begin(), samples.end()), 168);
  EXPECT_EQ(*std::min_element(samples.begin(), samples.end()), 88);
  // One second holds 8196.72 sample periods, and only whole ones are due.
  EXPECT_EQ(tone.DuePosition(1'000'000), 8196);
}

TEST(AudioSourcesTest, DemoIsTheSameWhateverTheReadPattern) {
  DemoAudioSource whole;
  DemoAudioSource pieces;
  whole.Start(kCardRateHz, 0);
  pieces.Start(kCardRateHz, 0);
  const auto expected = ReadAll(whole, 1000, 3000);
  std::vector<uint8_t> joined;
  // Three reads, at 1000, 2000 and 3000, cover the same 3000 samples as the single read above.
  for (int64_t position = 1000; position < 4000; position += 1000) {
    const auto part = ReadAll(pieces, position, 1000);
    joined.insert(joined.end(), part.begin(), part.end());
  }
  EXPECT_EQ(joined, expected);
  // One entry per dot length: E is 1 on, 3 off part the letters, T is 3 on, and 7 off end the
  // text.
  EXPECT_EQ(DemoAudioSource::MorseKeying("ET"),
            (std::vector<bool>{true, false, false, false, true, true, true, false, false, false, false, false,
                               false, false}));
}

TEST(AudioSourcesTest, FileIsMixedResampledPlayedOnceThenSilence) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "talven_capture_test_tone.wav";
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr);
  std::vector<float> frames(44100 * 2);
  for (size_t frame = 0; frame < 44100; ++frame) {
    const float level = static_cast<float>(0.25 * std::sin(2 * std::numbers::pi * 700.0 * frame / 44100.0));
    // Both channels carry the same tone, so averaging them keeps the level at 0.25 while adding
    // them would double it.
    frames[2 * frame] = level;
    frames[2 * frame + 1] = level;
  }
  sf_writef_float(file, frames.data(), 44100);
  // Closing completes the header and flushes the data, so it has to come before the file is opened
  // for reading.
  sf_close(file);

  std::string error;
  auto source = FileAudioSource::Open(path.string(), error);
  ASSERT_NE(source, nullptr) << error;
  source->Start(kCardRateHz, 0);
  // The one-second file gives about 8197 card samples, so 8000 stay inside it and position 9000
  // below is past its end.
  const auto played = ReadAll(*source, 0, 8000);
  EXPECT_NEAR(MeasuredFrequencyHz(played), 700.0, 3.0);
  // 0.25 of the 128-step half range is 32 steps.
  EXPECT_NEAR(*std::max_element(played.begin(), played.end()), 128 + 32, 2);
  const auto after = ReadAll(*source, 9000, 100);
  EXPECT_EQ(after, std::vector<uint8_t>(100, AudioSource::kSilence));
  std::filesystem::remove(path);

  EXPECT_EQ(FileAudioSource::Open("/nonexistent/x.wav", error), nullptr);
  EXPECT_NE(error.find("x.wav"), std::string::npos);
}

// Any rate a file's header may claim: very low ones play (each block converted makes a bounded number
// of samples), rates whose converter would take gigabytes are refused, naming the rate.
TEST(AudioSourcesTest, FileRatesFromOneHertzUpToTheLimitPlayAndHigherOnesAreRefused) {
  struct Case {
    int rate_hz;
    int frames;
    bool plays;
  };
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "talven_capture_test_rate.wav";
  for (const Case& test_case :
       {Case{1, 1 << 16, true}, Case{FileAudioSource::kMaxFileRateHz, 76800, true},
        Case{FileAudioSource::kMaxFileRateHz + 1, 768, false}, Case{2147483601, 16, false}}) {
    SCOPED_TRACE(test_case.rate_hz);
    SF_INFO info{};
    info.samplerate = test_case.rate_hz;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    const std::vector<float> level(static_cast<size_t>(test_case.frames), 0.25f);
    sf_writef_float(file, level.data(), test_case.frames);
    sf_close(file);

    std::string error;
    auto source = FileAudioSource::Open(path.string(), error);
    if (!test_case.plays) {
      EXPECT_EQ(source, nullptr);
      EXPECT_NE(error.find(std::to_string(test_case.rate_hz) + " Hz"), std::string::npos) << error;
      continue;
    }
    ASSERT_NE(source, nullptr) << error;
    source->Start(kCardRateHz, 0);
    // At 1 Hz these 800 samples span about a tenth of a second, less than one frame of the file.
    const auto played = ReadAll(*source, 0, 800);
    // Half of the 32 steps that a level of 0.25 stands for is enough to show that the file sounds.
    EXPECT_GT(*std::max_element(played.begin(), played.end()), 128 + 16);
  }
  std::filesystem::remove(path);
}

TEST(AudioInputOptionTest, ValuesNameTheirKindOfInput) {
  using Kind = AudioInputSpec::Kind;
  struct Case {
    const char* value;
    bool valid;
    Kind kind;
    const char* name;
    double tone_hz;
  };
  // In rows marked invalid only the refusal and a non-empty error are checked; their kind, name
  // and tone are not compared.
  const Case cases[] = {
      {"default", true, Kind::kDevice, "", 0},
      {"", false, Kind::kDevice, "", 0},
      {"demo", true, Kind::kDemo, "", 0},
      {"tone:1000", true, Kind::kTone, "", 1000},
      {"tone:440.5", true, Kind::kTone, "", 440.5},
      {"tone:", false, Kind::kTone, "", 0},
      {"tone:0", false, Kind::kTone, "", 0},
      {"tone:5000", false, Kind::kTone, "", 0},
      {"tone:12x", false, Kind::kTone, "", 0},
      {"Monitor of Null Output", true, Kind::kDevice, "Monitor of Null Output", 0},
      {"missing.flac", false, Kind::kFile, "", 0},
      {"/tmp/nowhere/at-all", false, Kind::kFile, "", 0},
  };
  for (const Case& test_case : cases) {
    std::string error;
    const auto spec = ParseAudioInput(test_case.value, error);
    ASSERT_EQ(spec.has_value(), test_case.valid) << test_case.value;
    if (!spec) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(spec->kind, test_case.kind) << test_case.value;
    EXPECT_EQ(spec->name, test_case.name);
    EXPECT_DOUBLE_EQ(spec->tone_hz, test_case.tone_hz);
  }
}

TEST(AudioInputOptionTest, DeviceThatCannotOpenMeansNoCardNotAnError) {
  int asked = 0;
  auto result = OpenAudioInput(
      "default", [&](const std::string& name, std::string& why) -> std::unique_ptr<AudioSource> {
        ++asked;
        EXPECT_TRUE(name.empty());
        why = "no sound server";
        return nullptr;
      });
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(result.source, nullptr);
  EXPECT_TRUE(result.error.empty());
  EXPECT_EQ(result.absent_reason, "no sound server");
  // No device opener is passed, so the demo has to be made without one.
  EXPECT_NE(OpenAudioInput("demo", nullptr).source, nullptr);
  // A malformed value sets the error, unlike the absent device above, which leaves it empty and
  // fills in the reason.
  EXPECT_FALSE(OpenAudioInput("tone:-3", nullptr).error.empty());
}

}  // namespace
}  // namespace talven::platform
