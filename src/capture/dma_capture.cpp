#include "capture/dma_capture.h"

#include "analysis/round_half_even.h"

namespace talven::capture {

namespace {
constexpr uint32_t kPageShift = 16;
constexpr int kPointerLiftRows = 14;
constexpr double kPercent = 100.0;
constexpr int16_t kMissedPenalty = 100;
}  // namespace

DmaCapture::DmaCapture(platform::PortIo& ports, SoundCard& card, platform::Machine& machine,
                       platform::PhysicalMemory& memory, HalfWaitServices& services)
    : ports_(ports),
      card_(card),
      machine_(machine),
      services_(services),
      mapping_(memory.Map(capture_buffer_)) {}

int32_t DmaCapture::TimeOfDayHundredths() {
  const platform::DosDateTime now = machine_.Now();
  return now.hour * 360000 + now.minute * 6000 + now.second * 100 + now.hundredths;
}

uint16_t DmaCapture::ReadDmaCount() {
  const uint8_t low = ports_.In(kCountPort);
  const uint8_t high = ports_.In(kCountPort);
  return static_cast<uint16_t>(high << 8 | low);
}

void DmaCapture::StartCapture() {
  ready_half_offset_ = 0;
  PlaceRing();
  ProgramDma();
  StartDsp();
  CheckTransferRuns();
}

void DmaCapture::PlaceRing() {
  // The DMA controller cannot cross a 64 KiB page: of the two 8192-byte candidates, take one that lies
  // in a single page.
  const uint32_t first = mapping_.Address();
  const uint32_t middle = first + kRingSize;
  ring_start_ = (first >> kPageShift) < (middle >> kPageShift) ? kRingSize : 0;
}

void DmaCapture::ProgramDma() {
  const uint32_t ring_address = mapping_.Address() + ring_start_;
  ports_.Out(kSingleMaskPort, kMaskChannel1);
  ports_.Out(kPagePort, static_cast<uint8_t>(ring_address >> kPageShift & 0x0F));
  ports_.Out(kFlipFlopPort, 0x00);
  ports_.Out(kAddressPort, static_cast<uint8_t>(ring_address & 0xFF));
  ports_.Out(kAddressPort, static_cast<uint8_t>(ring_address >> 8 & 0xFF));
  ports_.Out(kCountPort, kCountLow);
  ports_.Out(kCountPort, kCountHigh);
  ports_.Out(kModePort, kAutoInitWriteChannel1);
  ports_.Out(kSingleMaskPort, kUnmaskChannel1);
}

void DmaCapture::StartDsp() {
  const auto write_port = static_cast<uint16_t>(card_.DspWritePort());
  ports_.Out(write_port, kSetTimeConstant);
  card_.WaitDspWriteReady();
  ports_.Out(write_port, kTimeConstant);
  card_.WaitDspWriteReady();
  ports_.Out(write_port, kAutoInitInput8);
}

void DmaCapture::CheckTransferRuns() {
  const int32_t start = TimeOfDayHundredths();
  uint16_t count = 0;
  int32_t elapsed = 0;
  do {
    count = ReadDmaCount();
    elapsed = TimeOfDayHundredths() - start;
    // The clock wraps at midnight: a negative difference is a check that began the day before.
    if (elapsed < 0) elapsed += kHundredthsPerDay;
  } while (count >= kStartedCount && elapsed <= kStartTimeoutHundredths);
  if (count >= kStartedCount) {
    machine_.WriteLine("Error .. DMA does not run");
    machine_.Exit().End(0);
  }
}

void DmaCapture::ComputeCpuTime(uint16_t first_count) {
  const bool missed = (first_count > kFirstHalfDone && last_count_ == kFirstHalfDone) ||
                      (first_count < kHalfSize && last_count_ == kSecondHalfDone);
  const int half_end = first_count < kHalfSize ? kHalfSize : kRingSize;
  cpu_time_ =
      static_cast<int16_t>(analysis::RoundHalfEven((half_end - first_count) / double{kHalfSize} * kPercent));
  if (missed) cpu_time_ = static_cast<int16_t>(cpu_time_ + kMissedPenalty);
  cpu_time_text_ = std::to_string(cpu_time_);
}

void DmaCapture::ServePointer() {
  services_.PollPointer();
  const int pointer_x = services_.PointerX();
  const int pointer_y = services_.PointerY();
  const int guarded_row = services_.GuardedScreenRow();
  if (pointer_y < guarded_row && guarded_row < pointer_y + kPointerLiftRows) {
    services_.SetPointerPosition(static_cast<int16_t>(pointer_x),
                                 static_cast<int16_t>(pointer_y - kPointerLiftRows));
  }
  // The hold-off spaces the readouts of a button held down. A fresh press is served at once: with the
  // poll passes paced to the samples the hold-off lasts 0.6 to 0.9 s, and a click inside it would be
  // lost.
  const uint16_t buttons = services_.PointerButtons();
  const bool fresh_press = buttons != 0 && buttons != buttons_last_pass_;
  buttons_last_pass_ = buttons;
  int16_t& holdoff = services_.ReadoutHoldoff();
  if ((holdoff < 1 || fresh_press) && buttons != 0) services_.ReadoutStep();
  if (holdoff > 0) --holdoff;
}

void DmaCapture::WaitForHalf() {
  ComputeCpuTime(ReadDmaCount());
  services_.ShowCpuTime();
  services_.ShowGain();

  platform::TimeBase& time = machine_.Time();
  uint16_t count = 0;
  uint16_t previous_count = 0xFFFF;
  int64_t last_change_us = time.NowMicros();
  do {
    count = ReadDmaCount();
    ServePointer();
    // The transfer never stops while the program runs; if it did, the count would freeze and this wait
    // would never end. Say so and end instead of hanging.
    if (count != previous_count) {
      previous_count = count;
      last_change_us = time.NowMicros();
    } else if (time.NowMicros() - last_change_us > kStalledTransferUs) {
      TransferStopped();
    }
  } while (count != kSecondHalfDone && count != kFirstHalfDone);

  ready_half_offset_ = count == kFirstHalfDone ? 0 : kHalfSize;
  last_count_ = static_cast<int16_t>(count);
}

void DmaCapture::TransferStopped() {
  card_.StopCapture();
  // The line goes to the text screen, as every other ending message does, not under the graphics.
  machine_.Screen().SetTextMode();
  machine_.WriteLine("Error .. DMA transfer stopped");
  machine_.Exit().End(kStalledTransferExitCode);
}

}  // namespace talven::capture
