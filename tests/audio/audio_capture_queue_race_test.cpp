#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "audio/audio_capture_queue.h"

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TALVEN_THREAD_SANITIZER
#endif
#endif

namespace talven::platform {
namespace {

// The device thread keeps overwriting the oldest samples while the program copies exactly those:
// every sample a copy reports as valid must be the one asked for, never its replacement.
TEST(AudioCaptureQueueRace, OverwrittenSamplesAreNeverReportedValid) {
  constexpr int64_t kCapacity = 1 << 12;
  // ThreadSanitizer checks the ordering of every access rather than waiting for a torn value to show,
  // and makes each access many times slower: a thirtieth of the copies do there.
#ifdef TALVEN_THREAD_SANITIZER
  constexpr int kCopies = 100'000;
#else
  constexpr int kCopies = 3'000'000;
#endif
  AudioCaptureQueue queue(kCapacity);
  // A sample's value names the pass of the ring it belongs to.
  const auto expected = [](int64_t position) { return static_cast<uint8_t>((position >> 12) & 0xFF); };
  std::atomic<bool> stop{false};
  std::thread device([&] {
    std::vector<uint8_t> block(256);
    for (int64_t position = 0; !stop.load(std::memory_order_relaxed); position += 256) {
      for (size_t i = 0; i < block.size(); ++i) block[i] = expected(position + static_cast<int64_t>(i));
      queue.Push(block, 0);
    }
  });
  int64_t wrong = 0;
  std::vector<uint8_t> out(64);
  for (int copy = 0; copy < kCopies; ++copy) {
    const int64_t delivered = queue.DeliveredCount();
    if (delivered < kCapacity) continue;
    const int64_t oldest = delivered - kCapacity;
    const AudioCaptureQueue::CopyResult result = queue.Copy(oldest, out);
    for (size_t i = static_cast<size_t>(result.lost); i + static_cast<size_t>(result.missing) < out.size();
         ++i) {
      if (out[i] != expected(oldest + static_cast<int64_t>(i))) ++wrong;
    }
  }
  stop = true;
  device.join();
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace talven::platform
