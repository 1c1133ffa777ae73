#pragma once
#include <sndfile.h>

#include <memory>
#include <string>
#include <vector>

namespace talven::talgrab {

// A sound file read at its own rate and full resolution, its channels mixed to mono.
class RecordingReader {
 public:
  // Empty, with the reason in `why`, when the file cannot be read as sound.
  static std::unique_ptr<RecordingReader> Open(const std::string& path, std::string& why);
  ~RecordingReader();
  RecordingReader(const RecordingReader&) = delete;
  RecordingReader& operator=(const RecordingReader&) = delete;

  double RateHz() const { return rate_hz_; }
  // The next samples, up to `most`; empty at the end of the file.
  const std::vector<float>& Read(size_t most);

 private:
  RecordingReader(SNDFILE* file, int channels, double rate_hz)
      : file_(file), channels_(channels), rate_hz_(rate_hz) {}

  SNDFILE* file_;
  int channels_;
  double rate_hz_;
  std::vector<float> frames_;
  std::vector<float> mono_;
};

}  // namespace talven::talgrab
