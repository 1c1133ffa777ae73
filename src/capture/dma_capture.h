#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "analysis/half_ring_source.h"
#include "capture/half_wait_services.h"
#include "capture/sound_card.h"
#include "platform/devices/physical_memory.h"
#include "platform/devices/port_io.h"
#include "platform/machine/machine.h"

namespace talven::capture {

// The DMA ring the sound card fills, its start-up check and the per-frame wait for a completed half.
class DmaCapture final : public analysis::HalfRingSource {
 public:
  static constexpr size_t kBufferSize = 16384;
  static constexpr uint16_t kRingSize = 8192;
  static constexpr uint16_t kHalfSize = 4096;
  static constexpr int16_t kFirstHalfDone = 4095;   // count when the first half has just been completed
  static constexpr int16_t kSecondHalfDone = 8191;  // count after the reload that ends the second half
  static constexpr int16_t kStartedCount = 8190;    // below this, at least two bytes have arrived
  static constexpr int32_t kStartTimeoutHundredths = 100;
  static constexpr int32_t kHundredthsPerDay = 8'640'000;
  static constexpr int64_t kStalledTransferUs = 5'000'000;
  static constexpr int kStalledTransferExitCode = 1;

  // DMA controller registers and values.
  static constexpr uint16_t kAddressPort = 0x02;
  static constexpr uint16_t kCountPort = 0x03;
  static constexpr uint16_t kSingleMaskPort = SoundCard::kDmaSingleMaskPort;
  static constexpr uint16_t kModePort = 0x0B;
  static constexpr uint16_t kFlipFlopPort = 0x0C;
  static constexpr uint16_t kPagePort = 0x83;
  static constexpr uint8_t kMaskChannel1 = SoundCard::kMaskChannel1;
  static constexpr uint8_t kUnmaskChannel1 = 0x01;
  static constexpr uint8_t kAutoInitWriteChannel1 = 0x55;
  static constexpr uint8_t kCountLow = 0xFF;
  static constexpr uint8_t kCountHigh = 0x1F;
  // DSP commands.
  static constexpr uint8_t kSetTimeConstant = 0x40;
  static constexpr uint8_t kTimeConstant = 0x86;  // 134: 1,000,000 / 122 = 8196.7 samples per second
  static constexpr uint8_t kAutoInitInput8 = 0x2C;

  DmaCapture(platform::PortIo& ports, SoundCard& card, platform::Machine& machine,
             platform::PhysicalMemory& memory, HalfWaitServices& services);

  // Places the ring, programs the DMA controller and the DSP, checks that the transfer runs.
  void StartCapture();
  // Channel 1's current count, low byte first.
  uint16_t ReadDmaCount();
  int32_t TimeOfDayHundredths();
  // Returns when the next half of the ring is complete.
  void WaitForHalf();

  const uint8_t* CaptureRing() const override { return capture_buffer_.data() + ring_start_; }
  uint16_t ReadyHalfOffset() const override { return ready_half_offset_; }
  void SetLastCount(int16_t count) { last_count_ = count; }
  uint32_t CaptureBufferAddress() const { return mapping_.Address(); }
  // The buffer the ring is placed in, and where the ring starts in it: the ring never crosses a 64 KB
  // page.
  const std::array<uint8_t, kBufferSize>& CaptureBuffer() const { return capture_buffer_; }
  uint16_t RingStart() const { return ring_start_; }
  int16_t LastCount() const { return last_count_; }
  // How much of the last half the frame's work took, in percent, and as "CPU Time=" shows it.
  int16_t CpuTime() const { return cpu_time_; }
  const std::string& CpuTimeText() const { return cpu_time_text_; }

 private:
  void PlaceRing();
  void ProgramDma();
  void StartDsp();
  void CheckTransferRuns();
  void ComputeCpuTime(uint16_t first_count);
  void ServePointer();
  [[noreturn]] void TransferStopped();

  platform::PortIo& ports_;
  SoundCard& card_;
  platform::Machine& machine_;
  HalfWaitServices& services_;
  platform::MemoryMapping mapping_;
  std::array<uint8_t, kBufferSize> capture_buffer_{};
  uint16_t ring_start_ = 0;
  int16_t last_count_ = kSecondHalfDone;
  int16_t cpu_time_ = 0;
  std::string cpu_time_text_;
  uint16_t ready_half_offset_ = 0;
  uint16_t buttons_last_pass_ = 0;  // the pointer's buttons in the previous poll pass
};

}  // namespace talven::capture
