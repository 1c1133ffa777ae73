#pragma once
#include <cstdint>
#include <optional>

#include "platform/devices/dma_device.h"
#include "platform/devices/physical_memory.h"
#include "platform/devices/port_bus.h"
#include "platform/machine/host_link.h"
#include "platform/mouse/host_mouse.h"

namespace talven::platform {

// The first 8237 DMA controller as far as the sound card uses it: channel 1, with its single-mask,
// mode, flip-flop, address, count and page registers. Other channels are not wired.
//
// Transfers happen lazily: whenever the program reads the channel's address or count, the bytes its
// device has ready are written into physical memory first, on the program's own thread. How far a read
// moves the channel is paced for a program that polls the count (see the capture README in platform):
//   - a reader that has been away (longer than kCloseGapUs) sees the true position;
//   - no move passes over the middle or the end of an auto-initialised pass (the points a double-
//     buffering program waits for) unless the reader has been away longer than kStepOverGapUs: a slow
//     poll pass never costs a half, a frame that overruns one does;
//   - a reader coming back from its own work serves the host at once, so what it drew is shown now;
//   - while the pointer is in use (a button down, or released less than kPointerActiveUs ago), poll
//     passes are what the program counts its readout hold-off in, so they come at the pace of the
//     original machine: a reader that polls closely sees every value, one step per read, while it is
//     less than kFollowWindow bytes behind, and a caught-up reader sleeps until the next batch of
//     bytes is due;
//   - otherwise nothing depends on the number of passes: a caught-up reader sleeps through the host
//     until the middle or end of the pass is due, or until input or a window event arrives, and a
//     read moves to the true position (up to that stop). Live, the program thread then wakes about
//     twice per half; on virtual time a batch run makes a few passes per half instead of thousands.
class DmaController final : public PortDevice {
 public:
  static constexpr uint16_t kChannel = 1;
  static constexpr uint16_t kFirstPort = 0x00;  // registers of channels 0..3 and the command block
  static constexpr uint16_t kPortCount = 0x10;
  static constexpr uint16_t kAddressPort = 0x02;
  static constexpr uint16_t kCountPort = 0x03;
  static constexpr uint16_t kSingleMaskPort = 0x0A;
  static constexpr uint16_t kModePort = 0x0B;
  static constexpr uint16_t kFlipFlopPort = 0x0C;
  static constexpr uint16_t kMasterClearPort = 0x0D;
  static constexpr uint16_t kPagePort = 0x83;

  static constexpr int64_t kCloseGapUs = 1'000;
  static constexpr int64_t kStepOverGapUs = 100'000;
  static constexpr int64_t kFollowWindow = 256;
  static constexpr int64_t kWakeBatch = 200;      // bytes a caught-up reader sleeps for (about 25 ms)
  static constexpr int64_t kMaxSleepUs = 40'000;  // a caught-up read never sleeps longer at a time
  static constexpr int64_t kMaxStalledReadUs = 1'000'000;  // nor waits longer for a byte in all
  static constexpr int64_t kMaxStopSleepUs = 600'000;      // longer than a half, at any rate the card has
  static constexpr int64_t kServiceIntervalUs = 4'000;
  // Longer than the readout hold-off of 5000 passes takes at one pass per byte (0.61 s).
  static constexpr int64_t kPointerActiveUs = 1'000'000;

  // `pointer` is the mouse whose buttons tell whether poll passes matter; without one they always do.
  DmaController(HostLink& host, PhysicalMemory& memory, PortBus& bus, const HostMouse* pointer = nullptr);

  // The device on channel 1 (the sound card); nullptr detaches.
  void AttachDevice(DmaDevice* device) { device_ = device; }

  uint8_t PortIn(uint16_t port) override;
  void PortOut(uint16_t port, uint8_t value) override;

  // For tests and diagnostics.
  uint16_t CurrentCount() const { return current_count_; }
  uint32_t CurrentPhysicalAddress() const { return uint32_t{page_} << 16 | current_address_; }
  bool Masked() const { return masked_; }
  int64_t TransferredBytes() const { return transferred_bytes_; }

 private:
  bool Active() const;
  bool PointerInUse(int64_t now_us);
  void CatchUp();
  // Sleeps until at least one byte is pending (or the device gives no sign of any); returns them.
  int64_t SleepForBytes(int64_t now_us, bool pointer_in_use);
  int64_t BytesToNextStop() const;
  void Transfer(int64_t count);
  void Skip(int64_t count);
  void Step(int64_t count);  // moves address and count, reloading at the end of a pass
  uint8_t ReadWordByte(uint16_t word);
  void WriteWordByte(uint16_t& base, uint16_t& current, uint8_t value);

  HostLink& host_;
  PhysicalMemory& memory_;
  PortRegistration registers_;
  PortRegistration page_register_;
  DmaDevice* device_ = nullptr;
  const HostMouse* pointer_;

  bool flip_flop_high_ = false;
  bool masked_ = true;
  uint8_t mode_ = 0;
  uint8_t page_ = 0;
  uint16_t base_address_ = 0;
  uint16_t current_address_ = 0;
  uint16_t base_count_ = 0;
  uint16_t current_count_ = 0;
  int64_t transferred_bytes_ = 0;
  int64_t last_read_end_us_ = 0;
  int64_t last_service_us_ = 0;
  bool stop_reached_ = false;  // the middle or end of a pass, since the count was last programmed
  std::optional<int64_t> pointer_seen_us_;  // when a button was last seen down
};

}  // namespace talven::platform
