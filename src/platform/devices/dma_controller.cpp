/*
 * Models one DMA channel whose position advances only when the program reads its address or count.
 * Port writes set up address, count, mode and mask; reading a low byte runs CatchUp, which asks
 * the pacing how far to go and has Transfer copy that many bytes from the device to memory.
 * Transfer and Skip both advance through Step, which handles the end of a pass. Address and count
 * share one flip-flop, so their bytes go in low, high pairs.
 */
#include "platform/devices/dma_controller.h"

#include <algorithm>
#include <array>

namespace talven::platform {

namespace {
constexpr uint8_t kChannelBits = 0x03;
constexpr uint8_t kMaskBit = 0x04;
constexpr uint8_t kTransferTypeBits = 0x0C;
constexpr uint8_t kWriteTransfer = 0x04;  // device to memory
constexpr uint8_t kAutoInitBit = 0x10;
constexpr uint16_t kMaskAllPort = 0x0F;
constexpr uint8_t kPageBits = 0x0F;  // 20-bit addresses: page register bits 0..3
constexpr int64_t kAddressSpan = 0x10000;
}  // namespace

DmaController::DmaController(HostLink& host, PhysicalMemory& memory, PortBus& bus,
                             const PointerButtons* pointer)
    : pacing_(host, pointer),
      memory_(memory),
      registers_(bus.Register(kFirstPort, kPortCount, *this)),
      page_register_(bus.Register(kPagePort, 1, *this)) {}

bool DmaController::Active() const {
  return device_ != nullptr && !masked_ && (mode_ & kTransferTypeBits) == kWriteTransfer;
}

uint8_t DmaController::ReadWordByte(uint16_t word) {
  const bool high = flip_flop_high_;
  flip_flop_high_ = !flip_flop_high_;
  return static_cast<uint8_t>(high ? word >> 8 : word & 0xFF);
}

// Each byte replaces one half of the base, and the whole base is then copied to the current value,
// so programming either register also drops the progress made in it.
void DmaController::WriteWordByte(uint16_t& base, uint16_t& current, uint8_t value) {
  if (flip_flop_high_) {
    base = static_cast<uint16_t>((base & 0x00FF) | value << 8);
  } else {
    base = static_cast<uint16_t>((base & 0xFF00) | value);
  }
  current = base;
  flip_flop_high_ = !flip_flop_high_;
}

uint8_t DmaController::PortIn(uint16_t port) {
  switch (port) {
    case kAddressPort:
      if (!flip_flop_high_) CatchUp();
      return ReadWordByte(current_address_);
    case kCountPort:
      // The pair of reads sees one value: the channel moves only before the low byte.
      if (!flip_flop_high_) CatchUp();
      return ReadWordByte(current_count_);
    case kPagePort:
      return page_;
    default:
      return 0;
  }
}

void DmaController::PortOut(uint16_t port, uint8_t value) {
  switch (port) {
    case kAddressPort:
      WriteWordByte(base_address_, current_address_, value);
      break;
    case kCountPort:
      WriteWordByte(base_count_, current_count_, value);
      stop_reached_ = false;
      break;
    case kSingleMaskPort:
      if ((value & kChannelBits) == kChannel) masked_ = (value & kMaskBit) != 0;
      break;
    case kModePort:
      if ((value & kChannelBits) == kChannel) mode_ = value;
      break;
    case kFlipFlopPort:
      flip_flop_high_ = false;
      break;
    case kMasterClearPort:
      flip_flop_high_ = false;
      masked_ = true;
      break;
    case kMaskAllPort:
      masked_ = (value & (1u << kChannel)) != 0;
      break;
    case kPagePort:
      page_ = value & kPageBits;
      break;
    default:
      break;
  }
}

void DmaController::CatchUp() {
  const CountReadPacing::Read read = pacing_.BeginRead();
  if (!Active()) {
    // What a device produces while its channel is masked has nowhere to go.
    if (device_ != nullptr) device_->DiscardBytes(device_->PendingBytes(read.now_us));
    pacing_.IdleRead(read.now_us);
    return;
  }
  Transfer(pacing_.BytesToMove(read, *device_, BytesToNextStop(), stop_reached_));
  pacing_.EndRead();
}

// The count register holds the bytes left less one, so base less current is what the pass has
// done. With a base count of 8191, a current count of 8191 gives 4096 bytes to the middle; 4095
// means 4096 are done and gives 4096 to the end.
int64_t DmaController::BytesToNextStop() const {
  const int64_t pass_length = int64_t{base_count_} + 1;
  const int64_t done = int64_t{base_count_} - current_count_;
  const int64_t middle = pass_length / 2;
  return done < middle ? middle - done : pass_length - done;
}

void DmaController::Transfer(int64_t count) {
  const bool moved = count > 0;
  const int64_t pass_length = int64_t{base_count_} + 1;
  if ((mode_ & kAutoInitBit) != 0 && count > pass_length) {
    // Only the last pass survives in memory: skip the rest without writing it.
    Skip(count - pass_length);
    count = pass_length;
  }
  std::array<uint8_t, 4096>
      chunk_bytes;  // filled by the device before use; clearing it costs a memset per read
  while (count > 0 && !masked_) {
    // A chunk stops at the terminal count, at the end of the 64 KiB page or at the buffer's size,
    // so Step never gets more than the pass has left and a write never runs into the next page.
    const int64_t chunk = std::min({count, int64_t{current_count_} + 1, kAddressSpan - current_address_,
                                    static_cast<int64_t>(chunk_bytes.size())});
    const std::span<uint8_t> bytes(chunk_bytes.data(), static_cast<size_t>(chunk));
    device_->TakeBytes(bytes);
    memory_.Write(CurrentPhysicalAddress(), bytes);
    Step(chunk);
    count -= chunk;
  }
  // With an even pass length, the start and the middle both lie exactly half a pass before the
  // next stop, so the test holds just when the move landed on a stop.
  if (moved && BytesToNextStop() == (int64_t{base_count_} + 1) / 2) stop_reached_ = true;
}

void DmaController::Skip(int64_t count) {
  device_->DiscardBytes(count);
  const int64_t pass_length = int64_t{base_count_} + 1;
  // Whole passes bring the count back to where it was, so they are only added to the total. With
  // 8192-byte passes and 20000 bytes to move, Transfer skips 11808: 8192 are just counted and 3616
  // are stepped through.
  int64_t moves = count % pass_length;
  transferred_bytes_ += count - moves;
  while (moves > 0) {
    const int64_t chunk = std::min({moves, int64_t{current_count_} + 1, kAddressSpan - current_address_});
    Step(chunk);
    moves -= chunk;
  }
}

void DmaController::Step(int64_t count) {
  transferred_bytes_ += count;
  current_address_ = static_cast<uint16_t>(current_address_ + count);
  if (count <= current_count_) {
    current_count_ = static_cast<uint16_t>(current_count_ - count);
    return;
  }
  // Terminal count: reload, or mask the channel when it is not auto-initialised.
  if ((mode_ & kAutoInitBit) != 0) {
    current_count_ = base_count_;
    current_address_ = base_address_;
  } else {
    // One below zero, as the counter wraps; the mask set next also ends the loop in Transfer.
    current_count_ = 0xFFFF;
    masked_ = true;
  }
}

}  // namespace talven::platform
