#include "audio/audio_capture_queue.h"

#include <algorithm>
#include <bit>

namespace talven::platform {

AudioCaptureQueue::AudioCaptureQueue(size_t capacity)
    : mask_(std::bit_ceil(capacity) - 1), samples_(new std::atomic<uint8_t>[mask_ + 1]) {
  for (size_t i = 0; i <= mask_; ++i) samples_[i].store(0x80, std::memory_order_relaxed);
}

void AudioCaptureQueue::Push(std::span<const uint8_t> samples, int64_t arrival_us) {
  const int64_t first = written_.load(std::memory_order_relaxed);
  const int64_t end = first + static_cast<int64_t>(samples.size());
  reserved_.store(end, std::memory_order_relaxed);
  // Pairs with the consumer's fence after its copy: whoever reads a slot written below also sees
  // reserved_ at least this far.
  std::atomic_thread_fence(std::memory_order_release);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples_[(static_cast<size_t>(first) + i) & mask_].store(samples[i], std::memory_order_relaxed);
  }
  written_.store(end, std::memory_order_release);

  const size_t head = stamp_head_.load(std::memory_order_relaxed);
  if (head - stamp_tail_.load(std::memory_order_acquire) < kStampCapacity) {
    stamps_[head % kStampCapacity] = {arrival_us, end, static_cast<int64_t>(samples.size())};
    stamp_head_.store(head + 1, std::memory_order_release);
  }
  // A full stamp queue drops this stamp: the clock only needs some of them.
}

AudioCaptureQueue::CopyResult AudioCaptureQueue::Copy(int64_t position, std::span<uint8_t> out) const {
  const auto capacity = static_cast<int64_t>(mask_ + 1);
  const int64_t end = position + static_cast<int64_t>(out.size());
  const int64_t written = written_.load(std::memory_order_acquire);
  const int64_t copy_from = std::max({position, written - capacity, int64_t{0}});
  const int64_t copy_to = std::min(end, written);
  for (int64_t index = copy_from; index < copy_to; ++index) {
    out[static_cast<size_t>(index - position)] =
        samples_[static_cast<size_t>(index) & mask_].load(std::memory_order_relaxed);
  }
  // The producer may have overwritten the oldest ones while they were copied, or be doing so now.
  std::atomic_thread_fence(std::memory_order_acquire);
  const int64_t valid_from = std::max<int64_t>(reserved_.load(std::memory_order_relaxed) - capacity, 0);
  CopyResult result;
  result.lost = std::max<int64_t>(0, std::min({end, written, valid_from}) - position);
  result.missing = std::max<int64_t>(0, end - std::max(position, written));
  return result;
}

bool AudioCaptureQueue::PopStamp(Stamp& stamp) {
  const size_t tail = stamp_tail_.load(std::memory_order_relaxed);
  if (tail == stamp_head_.load(std::memory_order_acquire)) return false;
  stamp = stamps_[tail % kStampCapacity];
  stamp_tail_.store(tail + 1, std::memory_order_release);
  return true;
}

}  // namespace talven::platform
