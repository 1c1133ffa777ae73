#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

namespace talven::platform {

// Hands samples from an audio device's thread to the program's thread without locks: one producer,
// one consumer. Samples are numbered from 0 as the device delivers them. The producer never waits:
// when the consumer falls more than the capacity behind, the oldest samples are overwritten, and the
// consumer learns it from the numbering. Each delivery also leaves a time stamp for the sample clock.
class AudioCaptureQueue {
 public:
  struct Stamp {
    int64_t arrival_us;    // when the block arrived, on the device clock
    int64_t end_position;  // number of samples delivered up to and including the block
    // The block's own length. Stamps may have been dropped before this one (a consumer away for
    // seconds), so the distance from the previous stamp's end is no block length.
    int64_t length;
  };
  struct CopyResult {
    int64_t lost = 0;     // asked for but already overwritten
    int64_t missing = 0;  // asked for but not delivered yet
  };

  static constexpr size_t kDefaultCapacity = size_t{1} << 15;  // 4 s at 8197 Hz
  static constexpr size_t kStampCapacity = 256;

  explicit AudioCaptureQueue(size_t capacity = kDefaultCapacity);

  // Producer side (the device's thread).
  void Push(std::span<const uint8_t> samples, int64_t arrival_us);

  // Consumer side (the program's thread).
  int64_t DeliveredCount() const { return written_.load(std::memory_order_acquire); }
  // Copies samples [position, position + out.size()). The first `lost` and the last `missing` of them
  // are not valid.
  CopyResult Copy(int64_t position, std::span<uint8_t> out) const;
  // The oldest stamp not yet taken; false when there is none.
  bool PopStamp(Stamp& stamp);

 private:
  size_t mask_;
  std::unique_ptr<std::atomic<uint8_t>[]> samples_;
  std::atomic<int64_t> written_{0};
  // How far the producer has begun to write: published before it overwrites any slot, so a consumer
  // that read an overwritten slot is sure to see the overwrite here.
  std::atomic<int64_t> reserved_{0};
  Stamp stamps_[kStampCapacity]{};
  std::atomic<size_t> stamp_head_{0};  // next to write
  std::atomic<size_t> stamp_tail_{0};  // next to read
};

}  // namespace talven::platform
