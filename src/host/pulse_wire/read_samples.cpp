/*
 * Gathers audio bytes into whole floats and hands them on in runs divided at the holes. AddBlock
 * appends samples and notes each hole by its position among them; HandOn walks the holes in order,
 * then empties both lists. Bytes of an unfinished sample outlast HandOn and wait for the next
 * block.
 */
#include "host/pulse_wire/read_samples.h"

#include <algorithm>
#include <cstring>

namespace talven::host::wire {

void ReadSamples::AddBlock(std::span<const uint8_t> bytes, int64_t skipped_samples) {
  if (skipped_samples > 0) holes_.emplace_back(samples_.size(), skipped_samples);
  largest_block_samples_ = std::max(largest_block_samples_, bytes.size() / sizeof(float));
  // A sample split between two blocks is put together first.
  if (!split_sample_.empty()) {
    // With 1 byte kept and a block of 10, 3 bytes finish the sample, 4 make another and 3 are
    // kept. A block too short to finish it only adds its bytes.
    const size_t needed = std::min(sizeof(float) - split_sample_.size(), bytes.size());
    split_sample_.insert(split_sample_.end(), bytes.begin(),
                         bytes.begin() + static_cast<std::ptrdiff_t>(needed));
    bytes = bytes.subspan(needed);
    if (split_sample_.size() == sizeof(float)) {
      float sample = 0.0F;
      std::memcpy(&sample, split_sample_.data(), sizeof(float));
      samples_.push_back(sample);
      split_sample_.clear();
    }
  }
  const size_t count = bytes.size() / sizeof(float);
  const size_t old_size = samples_.size();
  if (count > 0) {
    samples_.resize(old_size + count);
    std::memcpy(samples_.data() + old_size, bytes.data(), count * sizeof(float));
  }
  split_sample_.insert(split_sample_.end(),
                       bytes.begin() + static_cast<std::ptrdiff_t>(count * sizeof(float)), bytes.end());
}

void ReadSamples::HandOn(int64_t last_us, double rate_hz, const SampleReceiver& receiver) {
  const auto arrival_after = [&](size_t end) {
    // At 48000 Hz, a run with 480 samples after it is stamped 10000 us before last_us.
    return last_us - static_cast<int64_t>(static_cast<double>(samples_.size() - end) * 1e6 / rate_hz);
  };
  size_t start = 0;
  for (const auto& [at, missed] : holes_) {
    // A hole at the very start, or a second one at the same position, has no samples before it, so
    // no empty run is sent.
    if (at > start)
      receiver(std::span<const float>(samples_.data() + start, at - start), 0, arrival_after(at));
    receiver({}, missed, arrival_after(at));
    start = at;
  }
  if (samples_.size() > start)
    receiver(std::span<const float>(samples_.data() + start, samples_.size() - start), 0,
             arrival_after(samples_.size()));
  samples_.clear();
  holes_.clear();
}

void ReadSamples::Reset() {
  samples_.clear();
  holes_.clear();
  split_sample_.clear();
  largest_block_samples_ = 0;
}

}  // namespace talven::host::wire
