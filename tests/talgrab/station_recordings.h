/*
 * Makes sound files for tests, runs the program in-process on given arguments and reads its
 * pictures back. A test builds a signal from TestNoise and Carrier, WriteRecording samples it into
 * a file, RunTalgrab collects the exit code and both output streams, and ReadRed turns a PNG into
 * levels.
 */
#pragma once
#include <png.h>
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "talgrab/talgrab_program.h"

namespace talven::testing {

// A mono float WAV of `seconds` at `rate_hz`, sample by sample from `signal(time_s)`.
inline void WriteRecording(const std::string& path, int rate_hz, double seconds,
                           const std::function<float(double)>& signal) {
  SF_INFO info{};
  info.samplerate = rate_hz;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  // Rounded, so a product a hair under a whole number loses no sample; 150 s at 12000 Hz gives
  // 1,800,000.
  std::vector<float> samples(static_cast<size_t>(std::llround(seconds * rate_hz)));
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = signal(static_cast<double>(i) / rate_hz);
  sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(file);
}

// Noise of a fixed seed, uniform in [-amplitude, amplitude].
class TestNoise {
 public:
  explicit TestNoise(float amplitude, uint32_t seed = 7) : amplitude_(amplitude), random_(seed) {}
  float operator()() { return amplitude_ * (2.0F * std::uniform_real_distribution<float>()(random_) - 1.0F); }

 private:
  float amplitude_;
  std::mt19937 random_;
};

// The phase depends on time_s alone, so a carrier keyed off and on again stays in phase.
inline float Carrier(double hz, double time_s, float amplitude) {
  return amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * time_s));
}

// A picture's red channel, row by row: in the grey palette, the level.
struct RedChannel {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> red;
  // Needs x and y inside the picture: in one 10 wide, (2, 1) is red[12].
  int At(int x, int y) const {
    return red[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

// A file that can't be opened or decoded gives an empty picture of width 0, so check the width
// before calling At.
inline RedChannel ReadRed(const std::string& path) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  RedChannel image;
  if (png_image_begin_read_from_file(&png, path.c_str()) == 0) return image;
  // Set before PNG_IMAGE_SIZE, which depends on it. libpng converts to three bytes a pixel, the
  // stride of the loop below.
  png.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(png));
  if (png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr) == 0) return image;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  for (size_t i = 0; i < bytes.size(); i += 3) image.red.push_back(bytes[i]);
  return image;
}

struct TalgrabRun {
  int exit_code = 0;
  std::string out;
  std::string errors;
};

// The program with no options file.
inline TalgrabRun RunTalgrab(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "--no-options-file");
  std::ostringstream out;
  std::ostringstream errors;
  TalgrabRun run;
  run.exit_code = talgrab::TalgrabMain(arguments, {}, out, errors);
  run.out = out.str();
  run.errors = errors.str();
  return run;
}

}  // namespace talven::testing
