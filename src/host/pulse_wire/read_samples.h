#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

namespace talven::host::wire {

// A run of samples with the steady clock's time its last sample had come in by; a hole in the stream
// comes as an empty run with the number of samples missed.
using SampleReceiver =
    std::function<void(std::span<const float> samples, int64_t missed_samples, int64_t arrival_us)>;

// The samples of the audio blocks read since the last hand-on: 32-bit floats in this machine's byte
// order, a sample possibly split between two blocks (the server cuts a long block at its own size),
// and the holes where the server skipped ahead.
class ReadSamples {
 public:
  // A block's bytes, after the samples the server skipped before it.
  void AddBlock(std::span<const uint8_t> bytes, int64_t skipped_samples);
  // Hands everything on: the last sample had come in by `last_us`, each earlier one by then less the
  // samples after it, so that a read of many blocks is one stretch of the device's time.
  void HandOn(int64_t last_us, double rate_hz, const SampleReceiver& receiver);
  // Forgets everything, the split sample and the largest block too (the stream is opened anew).
  void Reset();

  size_t Count() const { return samples_.size(); }
  // The largest block seen since the stream was opened, in samples: the server's pace.
  size_t LargestBlock() const { return largest_block_samples_; }

 private:
  std::vector<float> samples_;
  std::vector<std::pair<size_t, int64_t>> holes_;
  std::vector<uint8_t> split_sample_;
  size_t largest_block_samples_ = 0;
};

}  // namespace talven::host::wire
