/*
 * Turns a libsndfile handle into a forward-only stream of unsigned 8-bit mono samples. Open
 * refuses unusable headers before an object exists, Start rewinds and builds the converter, and
 * Read then pulls blocks through ConvertMore into a sliding window that DropBefore trims. Start
 * has to come before the first Read, because converter_ is empty until then. Samples handed out
 * are dropped, so positions must not go back except through another Start.
 */
#include "audio/audio_file_source.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "audio/sample_format.h"

namespace talven::platform {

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
  if (info.samplerate > kMaxFileRateHz) {
    sf_close(file);
    error = "sound file '" + path + "' is recorded at " + std::to_string(info.samplerate) + " Hz; up to " +
            std::to_string(kMaxFileRateHz) + " Hz can be read";
    return nullptr;
  }
  // The object owns the handle from here and closes it in its destructor; the refusals above close
  // it themselves.
  return std::unique_ptr<FileAudioSource>(new FileAudioSource(file, info.channels, info.samplerate));
}

FileAudioSource::FileAudioSource(SNDFILE* file, int channels, int file_rate_hz)
    : file_(file), channels_(channels), file_rate_hz_(file_rate_hz) {}

FileAudioSource::~FileAudioSource() { sf_close(file_); }

void FileAudioSource::Start(double rate_hz, int64_t now_us) {
  TimedAudioSource::Start(rate_hz, now_us);
  sf_seek(file_, 0, SEEK_SET);
  converter_.emplace(file_rate_hz_, rate_hz);
  // Bounds a block's output as well as its input. Going to 8000 Hz, a 48000 Hz file hits the upper
  // limit of 65536 frames, while an 8 Hz file gets 262144 * 8 / 8000 = 262 frames. The lower limit
  // of 1 matters because a request for no frames would look like the end of the file.
  block_frames_ = std::clamp<int64_t>(
      static_cast<int64_t>(static_cast<double>(kBlockOutputs) * file_rate_hz_ / rate_hz), 1, kBlockFrames);
  file_ended_ = false;
  converter_drained_ = false;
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
      mono_in_.resize(static_cast<size_t>(block_frames_));
    } else {
      frames_.resize(static_cast<size_t>(block_frames_) * static_cast<size_t>(channels_));
    }
    const sf_count_t got = std::max<sf_count_t>(
        sf_readf_float(file_, mono ? mono_in_.data() : frames_.data(), block_frames_), 0);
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
    // Only a read that yields no frames ends the file. A short last block is converted as usual,
    // and the following call flushes the converter through Finish.
    file_ended_ = got <= 0;
  }
  mono_out_.clear();
  if (file_ended_) {
    converter_->Finish(mono_out_);
    converter_drained_ = true;
  } else {
    // A mono read leaves mono_in_ at full block size even when fewer frames came, so the span is
    // cut to input_frames.
    converter_->Convert(std::span<const float>(mono_in_.data(), input_frames), mono_out_);
  }
  const size_t made = mono_out_.size();
  const size_t old_size = converted_.size();
  converted_.resize(old_size + made);
  FullScaleToUnsigned8(std::span<const float>(mono_out_.data(), made), converted_.data() + old_size);
  return true;
}

// With converted_first_ at 1000 and 500 samples held, position 1200 drops 200, while position 5000
// drops all 500 and leaves converted_first_ at 1500, the position of the next sample to be
// converted.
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
  // For a file that ended at 1000 and a read at 1200, this is 0 - 200, clamped to nothing copied,
  // and the fill below makes the whole block silence.
  const int64_t copied = std::clamp<int64_t>(available - offset, 0, static_cast<int64_t>(out.size()));
  if (copied > 0) {
    std::memcpy(out.data(), converted_.data() + converted_start_ + static_cast<size_t>(offset),
                static_cast<size_t>(copied));
  }
  std::fill(out.begin() + copied, out.end(), kSilence);
  DropBefore(end);
}

}  // namespace talven::platform
