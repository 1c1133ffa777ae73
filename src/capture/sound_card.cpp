#include "capture/sound_card.h"

namespace talven::capture {

void SoundCard::SetPorts(int16_t base_port) {
  SbBasePort = base_port;
  DspResetPort = static_cast<int16_t>(base_port + kResetOffset);
  DspReadPort = static_cast<int16_t>(base_port + kReadOffset);
  DspWritePort = static_cast<int16_t>(base_port + kWriteOffset);
  DspReadStatusPort = static_cast<int16_t>(base_port + kReadStatusOffset);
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
      In(DspReadStatusPort);
      if ((In(DspReadStatusPort) & kStatusBit) != 0) break;
    }
    answer = In(DspReadPort);
    if (answer != kResetAnswer) SetPorts(static_cast<int16_t>(SbBasePort + kBasePortStep));
  } while (answer != kResetAnswer && SbBasePort != kPastLastBasePort);
  if (SbBasePort == kPastLastBasePort) Fail("Sound Blaster not found!");
}

void SoundCard::ResetDsp() {
  Out(DspResetPort, 1);
  for (int read = 0; read < kResetSettleReads; ++read) In(DspResetPort);
  Out(DspResetPort, 0);
}

void SoundCard::WaitDspWriteReady() {
  for (int poll = 1; poll <= kWritePolls + 1; ++poll) {
    In(DspWritePort);
    const uint8_t status = In(DspWritePort);
    if (poll <= kWritePolls && (status & kStatusBit) == 0) return;
  }
  Fail("WPORT not RDY");
}

void SoundCard::StopCapture() {
  ports_.Out(kDmaSingleMaskPort, kMaskChannel1);
  ResetDsp();
}

}  // namespace talven::capture
