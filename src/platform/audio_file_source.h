#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio_source.h"

typedef struct sf_private_tag SNDFILE;
typedef struct SRC_STATE_tag SRC_STATE;

namespace talven::platform {

// A sound file (WAV, FLAC, OGG: whatever libsndfile reads) played into the card's input in real time,
// once, then silence. Channels are mixed to mono and the rate converted to the card's with
// libsamplerate, a block at a time as the stream needs it.
class FileAudioSource final : public TimedAudioSource {
 public:
  // Empty with `error` set when the file cannot be read as sound.
  static std::unique_ptr<FileAudioSource> Open(const std::string& path, std::string& error);
  ~FileAudioSource() override;
  FileAudioSource(const FileAudioSource&) = delete;
  FileAudioSource& operator=(const FileAudioSource&) = delete;

  void Start(double rate_hz, int64_t now_us) override;
  void Read(int64_t position, std::span<uint8_t> out) override;

 private:
  FileAudioSource(SNDFILE* file, int channels, int file_rate_hz);
  bool ConvertMore();  // false once the file is exhausted

  SNDFILE* file_;
  SRC_STATE* converter_ = nullptr;
  int channels_;
  int file_rate_hz_;
  bool file_ended_ = false;
  bool converter_drained_ = false;
  std::vector<float> frames_;
  std::vector<float> mono_in_;
  std::vector<float> mono_out_;
  size_t mono_in_used_ = 0;
  std::deque<uint8_t> converted_;  // samples from converted_first_ on
  int64_t converted_first_ = 0;
};

}  // namespace talven::platform
