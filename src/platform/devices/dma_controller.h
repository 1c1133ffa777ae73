#pragma once
#include <cstdint>

#include "platform/devices/count_read_pacing.h"
#include "platform/devices/dma_device.h"
#include "platform/devices/physical_memory.h"
#include "platform/devices/pointer_buttons.h"
#include "platform/devices/port_bus.h"
#include "platform/host_link/host_link.h"

namespace talven::platform {

// The first 8237 DMA controller as far as the sound card uses it: channel 1, with its single-mask,
// mode, flip-flop, address, count and page registers. Other channels are not wired.
//
// Transfers happen lazily: whenever the program reads the channel's address or count, the bytes its
// device has ready are written into physical memory first, on the program's own thread. How far a read
// moves the channel, and how long a caught-up reader sleeps, the controller asks its CountReadPacing.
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

  // `pointer` is the mouse whose buttons tell whether poll passes matter; without one they always do.
  DmaController(HostLink& host, PhysicalMemory& memory, PortBus& bus,
                const PointerButtons* pointer = nullptr);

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
  void CatchUp();
  int64_t BytesToNextStop() const;
  void Transfer(int64_t count);
  void Skip(int64_t count);
  void Step(int64_t count);  // moves address and count, reloading at the end of a pass
  uint8_t ReadWordByte(uint16_t word);
  void WriteWordByte(uint16_t& base, uint16_t& current, uint8_t value);

  CountReadPacing pacing_;
  PhysicalMemory& memory_;
  PortRegistration registers_;
  PortRegistration page_register_;
  DmaDevice* device_ = nullptr;

  bool flip_flop_high_ = false;
  bool masked_ = true;
  uint8_t mode_ = 0;
  uint8_t page_ = 0;
  uint16_t base_address_ = 0;
  uint16_t current_address_ = 0;
  uint16_t base_count_ = 0;
  uint16_t current_count_ = 0;
  int64_t transferred_bytes_ = 0;
  bool stop_reached_ = false;  // the middle or end of a pass, since the count was last programmed
};

}  // namespace talven::platform
