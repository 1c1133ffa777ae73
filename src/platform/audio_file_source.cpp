#include "platform/audio_file_source.h"

#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <cstring>

namespace talven::platform {

namespace {
// ToUnsigned8 of the scaled sample in single precision, without a library call, so the loop over a
// block vectorises: adding one half to the clamped, non-negative value and truncating rounds it.
uint8_t FullScaleToUnsigned8(float sample) {
  constexpr float kScale = 127.0f;
  constexpr float kRoundedSilence = static_cast<float>(AudioSource::kSilence) + 0.5f;
  constexpr float kJustBelowTop = 255.99f;
  // In this order a NaN from a float file becomes 0, never a cast of NaN.
  return static_cast<uint8_t>(std::max(0.0f, std::min(kScale * sample + kRoundedSilence, kJustBelowTop)));
}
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
  if (converter_ != nullptr) soxr_delete(converter_);
  sf_close(file_);
}

void FileAudioSource::Start(double rate_hz, int64_t now_us) {
  TimedAudioSource::Start(rate_hz, now_us);
  sf_seek(file_, 0, SEEK_SET);
  if (converter_ != nullptr) soxr_delete(converter_);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_LQ, 0);
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  soxr_error_t failure = nullptr;
  converter_ = soxr_create(file_rate_hz_, rate_hz, 1, &failure, &io, &quality, nullptr);
  if (failure != nullptr && converter_ != nullptr) {
    soxr_delete(converter_);
    converter_ = nullptr;
  }
  file_ended_ = converter_ == nullptr;
  converter_drained_ = converter_ == nullptr;
  converted_.clear();
  converted_start_ = 0;
  converted_first_ = 0;
}

bool FileAudioSource::ConvertMore() {
  if (converter_drained_) return false;
  size_t input_frames = 0;
  if (!file_ended_) {
    // Mono is read straight into the converter's input; more channels are mixed down first.
    const bool mono = channels_ == 1;
    if (mono) {
      mono_in_.resize(static_cast<size_t>(kBlockFrames));
    } else {
      frames_.resize(static_cast<size_t>(kBlockFrames) * static_cast<size_t>(channels_));
    }
    const sf_count_t got =
        std::max<sf_count_t>(sf_readf_float(file_, mono ? mono_in_.data() : frames_.data(), kBlockFrames), 0);
    input_frames = static_cast<size_t>(got);
    if (!mono) {
      mono_in_.resize(input_frames);
      for (size_t frame = 0; frame < input_frames; ++frame) {
        float sum = 0.0f;
        for (int channel = 0; channel < channels_; ++channel) {
          sum += frames_[frame * static_cast<size_t>(channels_) + static_cast<size_t>(channel)];
        }
        mono_in_[frame] = sum / static_cast<float>(channels_);
      }
    }
    file_ended_ = got <= 0;
  }
  const double ratio = RateHz() / file_rate_hz_;
  const size_t output_reserve = static_cast<size_t>(static_cast<double>(kBlockFrames) * ratio) + 256;
  // With the file at its end, a call without input flushes what the converter still holds.
  size_t consumed = 0;
  size_t made = 0;
  do {
    size_t used = 0;
    size_t out = 0;
    if (made + output_reserve > mono_out_.size()) mono_out_.resize(made + output_reserve);
    const float* in = file_ended_ ? nullptr : mono_in_.data() + consumed;
    if (soxr_process(converter_, in, input_frames - consumed, &used, mono_out_.data() + made,
                     mono_out_.size() - made, &out) != nullptr) {
      converter_drained_ = true;
      return false;
    }
    consumed += used;
    made += out;
    if (used == 0 && out == 0) break;
  } while (consumed < input_frames);
  const size_t old_size = converted_.size();
  converted_.resize(old_size + made);
  // Through plain pointers: a byte store may alias anything, so indexing the vectors would reload
  // their data pointers for every sample.
  uint8_t* const converted = converted_.data() + old_size;
  const float* const resampled = mono_out_.data();
  for (size_t i = 0; i < made; ++i) converted[i] = FullScaleToUnsigned8(resampled[i]);
  if (file_ended_ && made == 0) converter_drained_ = true;
  return !converter_drained_;
}

void FileAudioSource::DropBefore(int64_t position) {
  const auto available = static_cast<int64_t>(converted_.size() - converted_start_);
  const int64_t stale = std::clamp<int64_t>(position - converted_first_, 0, available);
  converted_start_ += static_cast<size_t>(stale);
  converted_first_ += stale;
  // Moved down only once the dead front outgrows what is left, so each sample moves at most once.
  if (converted_start_ > converted_.size() / 2) {
    converted_.erase(converted_.begin(), converted_.begin() + static_cast<std::ptrdiff_t>(converted_start_));
    converted_start_ = 0;
  }
}

void FileAudioSource::Read(int64_t position, std::span<uint8_t> out) {
  const int64_t end = position + static_cast<int64_t>(out.size());
  DropBefore(position);
  while (converted_first_ + static_cast<int64_t>(converted_.size() - converted_start_) < end &&
         ConvertMore()) {
    // Drop what lies before the read as it comes, so a long skip forward holds no memory.
    DropBefore(position);
  }
  const auto available = static_cast<int64_t>(converted_.size() - converted_start_);
  const int64_t offset = position - converted_first_;  // 0 unless the file has run out
  const int64_t copied = std::clamp<int64_t>(available - offset, 0, static_cast<int64_t>(out.size()));
  if (copied > 0) {
    std::memcpy(out.data(), converted_.data() + converted_start_ + static_cast<size_t>(offset),
                static_cast<size_t>(copied));
  }
  std::fill(out.begin() + copied, out.end(), kSilence);
  DropBefore(end);
}

}  // namespace talven::platform
