#pragma once
#include <cstdint>
#include <optional>
#include <span>

namespace talven::platform {

// A device that asks a DMA channel for transfers (the sound card's DREQ line), as the controller
// sees it. All calls come from the program's own thread, when the controller catches up.
class DmaDevice {
 public:
  virtual ~DmaDevice() = default;
  // Bytes the device has ready for the channel at this time; 0 while it is not transferring.
  virtual int64_t PendingBytes(int64_t now_us) = 0;
  // When `count` bytes will be pending; empty while the device is not transferring.
  virtual std::optional<int64_t> TimeWhenPending(int64_t count) = 0;
  // Hands over the next bytes, oldest first.
  virtual void TakeBytes(std::span<uint8_t> out) = 0;
  // Drops the next bytes (nothing would land anywhere useful, or the channel is masked).
  virtual void DiscardBytes(int64_t count) = 0;
};

}  // namespace talven::platform
