// Feeds arbitrary files to the sound file input (--input FILE): libsndfile reads them (WAV, FLAC, OGG
// and whatever else it recognises), the channels are mixed and the rate converted to the card's, and
// the card takes the samples as it would in a run, half buffers in turn with a skip forward among them.
// The bytes reach libsndfile through a file in memory, opened by its path as the program opens one.
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "audio/audio_file_source.h"

namespace {

// The card's rate for the spectrogram's time constant.
constexpr double kCardRateHz = 1e6 / 122.0;
constexpr size_t kHalfBuffer = 4096;
// Enough halves for a few seconds of sound: past the end of most inputs, so the converter drains too.
constexpr int kHalves = 12;
constexpr int kSkippedHalf = 5;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = memfd_create("fuzz-sound", 0);
  if (fd < 0) __builtin_trap();
  if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) __builtin_trap();
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  std::string error;
  std::unique_ptr<talven::platform::FileAudioSource> source =
      talven::platform::FileAudioSource::Open(path, error);
  if (!source) {
    if (error.empty()) __builtin_trap();
  } else {
    source->Start(kCardRateHz, 0);
    std::array<uint8_t, kHalfBuffer> half{};
    int64_t position = 0;
    for (int i = 0; i < kHalves; ++i) {
      if (i == kSkippedHalf) position += static_cast<int64_t>(kHalfBuffer);  // a half the card missed
      source->Read(position, half);
      position += static_cast<int64_t>(kHalfBuffer);
    }
    source->Stop();
  }
  close(fd);
  return 0;
}
