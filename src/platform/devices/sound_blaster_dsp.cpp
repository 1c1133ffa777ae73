/*
 * Answers the sound card's ports and feeds samples from an audio source to the DMA channel.
 * Command bytes start, halt, resume or end a transfer; the DMA side then asks what is pending and
 * takes or discards it. Both sides meet in next_position_, the next sample to hand over: whatever
 * the source has due beyond it is pending.
 */
#include "platform/devices/sound_blaster_dsp.h"

#include <algorithm>

namespace talven::platform {

namespace {
constexpr uint8_t kAbsentRead = 0xFF;
constexpr double kTimeConstantClockHz = 1'000'000.0;
constexpr int kTimeConstantBase = 256;
}  // namespace

SoundBlasterDsp::SoundBlasterDsp(PortBus& bus, DmaController& dma, TimeBase& time, uint16_t base_port)
    : bus_(bus),
      dma_(dma),
      time_(time),
      base_port_(base_port),
      registration_(bus.Register(base_port, kPortCount, *this)) {
  dma_.AttachDevice(this);
}

SoundBlasterDsp::~SoundBlasterDsp() { dma_.AttachDevice(nullptr); }

void SoundBlasterDsp::SetBasePort(uint16_t base_port) {
  base_port_ = base_port;
  // The new range is registered before the assignment releases the old one. PortIn and PortOut
  // subtract base_port_, so it has to change together with the range.
  registration_ = bus_.Register(base_port, kPortCount, *this);
}

void SoundBlasterDsp::AttachSource(std::unique_ptr<AudioSource> source) {
  StopTransfer();
  source_ = std::move(source);
}

double SoundBlasterDsp::SampleRateHz(int time_constant) {
  // A time constant of 131 gives 1000000 / (256 - 131) = 8000 Hz.
  return kTimeConstantClockHz / (kTimeConstantBase - time_constant);
}

uint8_t SoundBlasterDsp::PortIn(uint16_t port) {
  if (!Present()) return kAbsentRead;
  switch (port - base_port_) {
    case kReadDataOffset:
      if (!read_data_.empty()) {
        last_read_ = read_data_.front();
        read_data_.pop_front();
      }
      return last_read_;
    case kWriteOffset:
      return kReadyStatus;
    case kReadStatusOffset:
      return read_data_.empty() ? static_cast<uint8_t>(~kDataWaitingBit) : uint8_t{0xFF};
    default:
      return kAbsentRead;
  }
}

void SoundBlasterDsp::PortOut(uint16_t port, uint8_t value) {
  if (!Present()) return;
  switch (port - base_port_) {
    case kResetOffset:
      if ((value & 1) != 0) {
        reset_raised_ = true;
        // Raising bit 0 already stops the transfer; the reset answer is queued only once the bit
        // is cleared again.
        StopTransfer();
      } else if (reset_raised_) {
        reset_raised_ = false;
        Reset();
      }
      break;
    case kWriteOffset:
      Command(value);
      break;
    default:
      break;
  }
}

void SoundBlasterDsp::Reset() {
  StopTransfer();
  awaiting_time_constant_ = false;
  read_data_.assign(1, kResetAnswer);
}

void SoundBlasterDsp::Command(uint8_t value) {
  // The byte after the set command is data, so it is taken before the switch; a value equal to a
  // command code would otherwise run that command.
  if (awaiting_time_constant_) {
    awaiting_time_constant_ = false;
    time_constant_ = value;
    return;
  }
  switch (value) {
    case kSetTimeConstant:
      awaiting_time_constant_ = true;
      break;
    case kAutoInitInput8:
      transferring_ = true;
      paused_ = false;
      next_position_ = 0;
      source_->Start(CurrentRateHz(), time_.NowMicros());
      break;
    case kHaltDma:
      paused_ = true;
      break;
    case kContinueDma:
      // Samples that came due during the halt are skipped: halted at 1000 and resumed with 1800
      // due, the transfer goes on at 1800 with no backlog.
      if (paused_ && transferring_)
        next_position_ = std::max(next_position_, source_->DuePosition(time_.NowMicros()));
      paused_ = false;
      break;
    case kExitAutoInit:
      StopTransfer();
      break;
    default:
      break;  // commands the program does not use are taken and ignored
  }
}

void SoundBlasterDsp::StopTransfer() {
  if (transferring_ && source_ != nullptr) source_->Stop();
  transferring_ = false;
  paused_ = false;
}

int64_t SoundBlasterDsp::PendingBytes(int64_t now_us) {
  if (!transferring_ || paused_) return 0;
  return std::max<int64_t>(0, source_->DuePosition(now_us) - next_position_);
}

std::optional<int64_t> SoundBlasterDsp::TimeWhenPending(int64_t count) {
  if (!transferring_ || paused_) return std::nullopt;
  return source_->DueTimeMicros(next_position_ + count);
}

void SoundBlasterDsp::TakeBytes(std::span<uint8_t> out) {
  // With no transfer running there is no position to read from, so the caller gets silence and the
  // position stays.
  if (!transferring_) {
    std::fill(out.begin(), out.end(), AudioSource::kSilence);
    return;
  }
  source_->Read(next_position_, out);
  next_position_ += static_cast<int64_t>(out.size());
}

void SoundBlasterDsp::DiscardBytes(int64_t count) {
  if (transferring_) next_position_ += count;
}

}  // namespace talven::platform
