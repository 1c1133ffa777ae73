/*
 * Opens a sound file through libsndfile and hands its samples out as mono blocks. Open checks the
 * header before a reader exists, so Read never divides by a channel count of zero. Both buffers
 * are reused, so a block lasts until the next Read.
 */
#include "talgrab/recording_reader.h"

namespace talven::talgrab {

namespace {
// Beyond any rate sound is recorded at: a damaged header's rate is refused rather than believed.
constexpr int kHighestRateHz = 768'000;
}  // namespace

std::unique_ptr<RecordingReader> RecordingReader::Open(const std::string& path, std::string& why) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    why = "cannot read " + path + ": " + sf_strerror(nullptr);
    return nullptr;
  }
  if (info.channels < 1 || info.samplerate < 1 || info.samplerate > kHighestRateHz) {
    // No reader owns the handle yet, so it is closed here.
    sf_close(file);
    why = "cannot read " + path + ": not a sound file this program can take (rate or channels)";
    return nullptr;
  }
  return std::unique_ptr<RecordingReader>(new RecordingReader(file, info.channels, info.samplerate));
}

RecordingReader::~RecordingReader() { sf_close(file_); }

const std::vector<float>& RecordingReader::Read(size_t most) {
  const auto channels = static_cast<size_t>(channels_);
  frames_.resize(most * channels);
  const sf_count_t read = sf_readf_float(file_, frames_.data(), static_cast<sf_count_t>(most));
  // The count is in frames, not floats: 1000 stereo frames fill 2000 floats of frames_. A short
  // read shrinks mono_ to match, and a read of nothing leaves it empty.
  mono_.resize(read > 0 ? static_cast<size_t>(read) : 0);
  for (size_t frame = 0; frame < mono_.size(); ++frame) {
    float sum = 0.0F;
    for (size_t channel = 0; channel < channels; ++channel) sum += frames_[frame * channels + channel];
    mono_[frame] = sum / static_cast<float>(channels);
  }
  return mono_;
}

}  // namespace talven::talgrab
