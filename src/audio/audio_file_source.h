#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/audio_source.h"
#include "audio/rate_converter.h"

typedef struct sf_private_tag SNDFILE;

namespace talven::platform {

// A sound file (WAV, FLAC, OGG: whatever libsndfile reads) played into the card's input in real time,
// once, then silence. Channels are mixed to mono and the rate converted to the card's (RateConverter),
// several seconds at a time, so a batch run over hours of sound spends its time in the analysis.
class FileAudioSource final : public TimedAudioSource {
 public:
  // The file is read and converted this many frames at a time, or fewer where converting up would
  // make more than kBlockOutputs samples of them: a file of a few hertz would otherwise make gigabytes
  // at once.
  static constexpr int64_t kBlockFrames = 1 << 16;
  static constexpr int64_t kBlockOutputs = kBlockFrames << 2;
  // The converter's filter grows with the file's rate: beyond the highest rate sound is recorded at,
  // a header's rate (up to 2^31 Hz) would ask for gigabytes of it. Such files are refused.
  static constexpr int kMaxFileRateHz = 768000;

  // Empty with `error` set when the file cannot be read as sound.
  static std::unique_ptr<FileAudioSource> Open(const std::string& path, std::string& error);
  ~FileAudioSource() override;
  FileAudioSource(const FileAudioSource&) = delete;
  FileAudioSource& operator=(const FileAudioSource&) = delete;

  void Start(double rate_hz, int64_t now_us) override;
  void Read(int64_t position, std::span<uint8_t> out) override;

 private:
  FileAudioSource(SNDFILE* file, int channels, int file_rate_hz);
  bool ConvertMore();  // false once the file is exhausted and the converter drained
  void DropBefore(int64_t position);

  SNDFILE* file_;
  std::optional<RateConverter> converter_;
  int channels_;
  int file_rate_hz_;
  int64_t block_frames_ = kBlockFrames;
  bool file_ended_ = false;
  bool converter_drained_ = false;
  std::vector<float> frames_;
  std::vector<float> mono_in_;
  std::vector<float> mono_out_;
  // Converted samples from stream position converted_first_ on, starting at converted_start_.
  std::vector<uint8_t> converted_;
  size_t converted_start_ = 0;
  int64_t converted_first_ = 0;
};

}  // namespace talven::platform
