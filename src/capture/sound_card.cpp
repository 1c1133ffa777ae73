/*
 * Finds and resets the DSP through port access. Detection tries one base address after another and
 * leaves the four derived ports set for the one that answered; the reset pulse, the command wait
 * and the capture stop then use those ports. A failed search or a time-out writes a line and ends
 * the program through Fail.
 */
#include "capture/sound_card.h"

namespace talven::capture {

void SoundCard::SetPorts(int16_t base_port) {
  sb_base_port_ = base_port;
  dsp_reset_port_ = static_cast<int16_t>(base_port + kResetOffset);
  dsp_read_port_ = static_cast<int16_t>(base_port + kReadOffset);
  dsp_write_port_ = static_cast<int16_t>(base_port + kWriteOffset);
  dsp_read_status_port_ = static_cast<int16_t>(base_port + kReadStatusOffset);
}

void SoundCard::Fail(const char* line) {
  machine_.WriteLine(line);
  machine_.Exit().End(0);
}

void SoundCard::DetectSoundCard() {
  SetPorts(kFirstBasePort);
  uint8_t answer = 0;
  do {
    ResetDsp();
    for (int poll = 0; poll < kStatusPolls; ++poll) {
      In(dsp_read_status_port_);
      if ((In(dsp_read_status_port_) & kStatusBit) != 0) break;
    }
    answer = In(dsp_read_port_);
    // Moves on only after a wrong answer, so the base that answered stays set; six misses from
    // 0x210 leave 0x270, which marks the search as failed.
    if (answer != kResetAnswer) SetPorts(static_cast<int16_t>(sb_base_port_ + kBasePortStep));
  } while (answer != kResetAnswer && sb_base_port_ != kPastLastBasePort);
  if (sb_base_port_ == kPastLastBasePort) Fail("Sound Blaster not found!");
}

void SoundCard::ResetDsp() {
  Out(dsp_reset_port_, 1);
  for (int read = 0; read < kResetSettleReads; ++read) In(dsp_reset_port_);
  Out(dsp_reset_port_, 0);
}

void SoundCard::WaitDspWriteReady() {
  for (int poll = 1; poll <= kWritePolls + 1; ++poll) {
    In(dsp_write_port_);
    const uint8_t status = In(dsp_write_port_);
    if (poll <= kWritePolls && (status & kStatusBit) == 0) return;
  }
  Fail("WPORT not RDY");
}

void SoundCard::StopCapture() {
  ports_.Out(kDmaSingleMaskPort, kMaskChannel1);
  ResetDsp();
}

}  // namespace talven::capture
