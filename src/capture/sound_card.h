#pragma once
#include <cstdint>

#include "platform/devices/port_io.h"
#include "platform/machine/machine.h"

namespace talven::capture {

// The Sound Blaster's DSP: finding the card, its ports, the command wait, and stopping the capture.
class SoundCard {
 public:
  static constexpr int16_t kFirstBasePort = 0x210;
  static constexpr int16_t kPastLastBasePort = 0x270;  // never probed
  static constexpr int16_t kBasePortStep = 0x10;
  static constexpr int16_t kResetOffset = 0x6;
  static constexpr int16_t kReadOffset = 0xA;
  static constexpr int16_t kWriteOffset = 0xC;
  static constexpr int16_t kReadStatusOffset = 0xE;
  static constexpr uint8_t kResetAnswer = 0xAA;
  static constexpr uint8_t kStatusBit = 0x80;
  static constexpr int kResetSettleReads = 4;
  static constexpr int kStatusPolls = 100;
  static constexpr int kWritePolls = 100;
  // The DMA controller's single-mask register and the value that masks channel 1 (stopping the
  // capture needs them here; the capture's DMA programming uses the same ones).
  static constexpr uint16_t kDmaSingleMaskPort = 0x0A;
  static constexpr uint8_t kMaskChannel1 = 0x05;

  SoundCard(platform::PortIo& ports, platform::Machine& machine) : ports_(ports), machine_(machine) {}

  // Finds the card from 0x210 to 0x260 and sets the five ports; ends the program when none answers.
  void DetectSoundCard();
  // The reset pulse at DspResetPort.
  void ResetDsp();
  // After a byte to DspWritePort: returns when the DSP takes the next; ends the program on time-out.
  void WaitDspWriteReady();
  // Masks DMA channel 1 and resets the DSP, which ends its auto-initialised transfer.
  void StopCapture();

  // The base port and the four DSP ports derived from it, as detection leaves them.
  void SetPorts(int16_t base_port);
  int16_t SbBasePort() const { return sb_base_port_; }
  int16_t DspResetPort() const { return dsp_reset_port_; }
  int16_t DspReadPort() const { return dsp_read_port_; }
  int16_t DspWritePort() const { return dsp_write_port_; }
  int16_t DspReadStatusPort() const { return dsp_read_status_port_; }

  platform::PortIo& Ports() { return ports_; }

 private:
  uint8_t In(int16_t port) { return ports_.In(static_cast<uint16_t>(port)); }
  void Out(int16_t port, uint8_t value) { ports_.Out(static_cast<uint16_t>(port), value); }
  [[noreturn]] void Fail(const char* line);

  platform::PortIo& ports_;
  platform::Machine& machine_;
  int16_t sb_base_port_ = kFirstBasePort;
  int16_t dsp_reset_port_ = kFirstBasePort + kResetOffset;
  int16_t dsp_read_port_ = kFirstBasePort + kReadOffset;
  int16_t dsp_write_port_ = kFirstBasePort + kWriteOffset;
  int16_t dsp_read_status_port_ = kFirstBasePort + kReadStatusOffset;
};

}  // namespace talven::capture
