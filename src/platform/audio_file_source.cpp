#include "platform/audio_file_source.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>

#include "platform/audio_generators.h"

namespace talven::platform {

namespace {
constexpr sf_count_t kBlockFrames = 2048;
constexpr double kFullScaleLevel = 127.0;
}  // namespace

std::unique_ptr<FileAudioSource> FileAudioSource::Open(const std::string& path, std::string& error) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    error = "cannot read sound file '" + path + "': " + sf_strerror(nullptr);
    return nullptr;
  }
  if (info.channels < 1 || info.samplerate < 1) {
    sf_close(file);
    error = "sound file '" + path + "' has no usable channels";
    return nullptr;
  }
  return std::unique_ptr<FileAudioSource>(new FileAudioSource(file, info.channels, info.samplerate));
}

FileAudioSource::FileAudioSource(SNDFILE* file, int channels, int file_rate_hz)
    : file_(file), channels_(channels), file_rate_hz_(file_rate_hz) {}

FileAudioSource::~FileAudioSource() {
  if (converter_ != nullptr) src_delete(converter_);
  sf_close(file_);
}

void FileAudioSource::Start(double rate_hz, int64_t now_us) {
  TimedAudioSource::Start(rate_hz, now_us);
  sf_seek(file_, 0, SEEK_SET);
  if (converter_ != nullptr) src_delete(converter_);
  int status = 0;
  converter_ = src_new(SRC_SINC_MEDIUM_QUALITY, 1, &status);
  file_ended_ = converter_ == nullptr;
  converter_drained_ = converter_ == nullptr;
  mono_in_.clear();
  mono_in_used_ = 0;
  converted_.clear();
  converted_first_ = 0;
}

bool FileAudioSource::ConvertMore() {
  if (converter_drained_) return false;
  if (mono_in_used_ >= mono_in_.size() && !file_ended_) {
    frames_.resize(static_cast<size_t>(kBlockFrames) * static_cast<size_t>(channels_));
    const sf_count_t got = sf_readf_float(file_, frames_.data(), kBlockFrames);
    mono_in_.assign(static_cast<size_t>(std::max<sf_count_t>(got, 0)), 0.0f);
    for (size_t frame = 0; frame < mono_in_.size(); ++frame) {
      float sum = 0.0f;
      for (int channel = 0; channel < channels_; ++channel) {
        sum += frames_[frame * static_cast<size_t>(channels_) + static_cast<size_t>(channel)];
      }
      mono_in_[frame] = sum / static_cast<float>(channels_);
    }
    mono_in_used_ = 0;
    file_ended_ = got <= 0;
  }
  const double ratio = RateHz() / file_rate_hz_;
  mono_out_.resize(static_cast<size_t>(kBlockFrames * ratio) + 64);
  SRC_DATA data{};
  data.data_in = mono_in_.data() + mono_in_used_;
  data.input_frames = static_cast<long>(mono_in_.size() - mono_in_used_);
  data.data_out = mono_out_.data();
  data.output_frames = static_cast<long>(mono_out_.size());
  data.end_of_input = file_ended_ ? 1 : 0;
  data.src_ratio = ratio;
  if (src_process(converter_, &data) != 0) {
    converter_drained_ = true;
    return false;
  }
  mono_in_used_ += static_cast<size_t>(data.input_frames_used);
  for (long i = 0; i < data.output_frames_gen; ++i) {
    converted_.push_back(ToUnsigned8(kFullScaleLevel * mono_out_[static_cast<size_t>(i)]));
  }
  if (file_ended_ && data.output_frames_gen == 0 && mono_in_used_ >= mono_in_.size())
    converter_drained_ = true;
  return !converter_drained_;
}

void FileAudioSource::Read(int64_t position, std::span<uint8_t> out) {
  const int64_t end = position + static_cast<int64_t>(out.size());
  while (converted_first_ + static_cast<int64_t>(converted_.size()) < end && ConvertMore()) {
    // Drop what lies before the read as it comes, so a long skip forward holds no memory.
    const int64_t stale =
        std::min<int64_t>(position - converted_first_, static_cast<int64_t>(converted_.size()));
    if (stale > 0) {
      converted_.erase(converted_.begin(), converted_.begin() + stale);
      converted_first_ += stale;
    }
  }
  for (size_t i = 0; i < out.size(); ++i) {
    const int64_t index = position + static_cast<int64_t>(i) - converted_first_;
    out[i] = index >= 0 && index < static_cast<int64_t>(converted_.size())
                 ? converted_[static_cast<size_t>(index)]
                 : kSilence;
  }
  const int64_t done = std::min<int64_t>(end - converted_first_, static_cast<int64_t>(converted_.size()));
  if (done > 0) {
    converted_.erase(converted_.begin(), converted_.begin() + done);
    converted_first_ += done;
  }
}

}  // namespace talven::platform
