#pragma once
#include <cstdint>
#include <deque>
#include <memory>

#include "audio/audio_source.h"
#include "platform/devices/dma_controller.h"
#include "platform/devices/dma_device.h"
#include "platform/devices/port_bus.h"

namespace talven::platform {

// A Sound Blaster DSP as far as 8-bit input goes: the reset handshake, the status bits, the time
// constant and auto-initialised 8-bit DMA input on channel 1. Its input is an AudioSource; without one
// the card is absent (every port reads 0xFF, as an empty slot does).
class SoundBlasterDsp final : public PortDevice, public DmaDevice {
 public:
  static constexpr uint16_t kDefaultBasePort = 0x220;
  static constexpr uint16_t kPortCount = 0x10;
  static constexpr uint16_t kResetOffset = 0x6;
  static constexpr uint16_t kReadDataOffset = 0xA;
  static constexpr uint16_t kWriteOffset = 0xC;
  static constexpr uint16_t kReadStatusOffset = 0xE;

  static constexpr uint8_t kResetAnswer = 0xAA;
  static constexpr uint8_t kSetTimeConstant = 0x40;
  static constexpr uint8_t kAutoInitInput8 = 0x2C;
  static constexpr uint8_t kHaltDma = 0xD0;
  static constexpr uint8_t kContinueDma = 0xD4;
  static constexpr uint8_t kExitAutoInit = 0xDA;
  static constexpr uint8_t kDataWaitingBit = 0x80;  // read-status port
  static constexpr uint8_t kReadyStatus = 0x7F;     // write port read back: bit 7 clear, ready
  static constexpr int kDefaultTimeConstant = 134;

  SoundBlasterDsp(PortBus& bus, DmaController& dma, TimeBase& time, uint16_t base_port = kDefaultBasePort);
  ~SoundBlasterDsp() override;
  SoundBlasterDsp(const SoundBlasterDsp&) = delete;
  SoundBlasterDsp& operator=(const SoundBlasterDsp&) = delete;

  // Moves the card to another base port (0x210..0x260).
  void SetBasePort(uint16_t base_port);
  uint16_t BasePort() const { return base_port_; }
  // Plugs the input in (or pulls it out with nullptr).
  void AttachSource(std::unique_ptr<AudioSource> source);
  bool Present() const { return source_ != nullptr; }
  AudioSource* Source() { return source_.get(); }

  // 1,000,000 / (256 - time constant).
  static double SampleRateHz(int time_constant);
  double CurrentRateHz() const { return SampleRateHz(time_constant_); }
  bool Transferring() const { return transferring_; }

  uint8_t PortIn(uint16_t port) override;
  void PortOut(uint16_t port, uint8_t value) override;

  int64_t PendingBytes(int64_t now_us) override;
  std::optional<int64_t> TimeWhenPending(int64_t count) override;
  void TakeBytes(std::span<uint8_t> out) override;
  void DiscardBytes(int64_t count) override;

 private:
  void Reset();
  void Command(uint8_t value);
  void StopTransfer();

  PortBus& bus_;
  DmaController& dma_;
  TimeBase& time_;
  uint16_t base_port_;
  PortRegistration registration_;
  std::unique_ptr<AudioSource> source_;

  bool reset_raised_ = false;
  std::deque<uint8_t> read_data_;
  uint8_t last_read_ = 0xFF;
  bool awaiting_time_constant_ = false;
  int time_constant_ = kDefaultTimeConstant;
  bool transferring_ = false;
  bool paused_ = false;
  int64_t next_position_ = 0;  // stream position of the next byte for the DMA
};

}  // namespace talven::platform
