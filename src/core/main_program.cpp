#include "core/main_program.h"

#include <string>

#include "analysis/round_half_even.h"

namespace talven::core {

namespace {
constexpr int kBeepHz = 1000;
constexpr int kBeepMs = 50;
constexpr int16_t kPointerStartX = 470;
constexpr int16_t kPointerStartY = 20;
constexpr uint16_t kButtonsWanted = 2;
}  // namespace

MainProgram::MainProgram(platform::Machine& machine, FrameObserver* observer)
    : machine_(machine),
      observer_(observer),
      surface_(machine.Screen(), machine.Exit(),
               [&machine](std::string_view line) { machine.WriteLine(line); }),
      sound_card_(machine.Ports(), machine),
      dma_capture_(machine.Ports(), sound_card_, machine, machine.Memory(), *this),
      analysis_(dma_capture_),
      spectrum_row_(analysis_, surface_, state_),
      layout_(surface_, state_, analysis_),
      paging_(surface_, layout_, state_, *this, machine),
      vu_meter_(surface_, layout_, analysis_),
      clock_(machine, surface_, layout_, paging_, state_),
      display_modes_(machine, surface_, layout_, paging_, state_, *this,
                     [this] {
                       sound_card_.StopCapture();
                       capture_running_ = false;
                     }),
      keys_(machine, state_, analysis_, surface_, layout_, paging_, *this) {}

int MainProgram::Run() {
  StartUp();
  do {
    RunFrame();
  } while (!state_.QuitRequested);
  ShutDown();
  return 0;
}

void MainProgram::Beep() {
  machine_.Sound(kBeepHz);
  machine_.DelayMs(kBeepMs);
  machine_.NoSound();
}

void MainProgram::InitState() {
  const platform::DosDateTime now = machine_.Now();
  analysis_.SetGain(analysis::kStartGain);
  clock_.LastMinute = static_cast<int16_t>(now.minute);
  clock_.TimeOffsetHours = 0;
  clock_.MarkStamp = -1;
  clock_.ShowSeconds = false;
  keys_.ToneOn = false;
  readout_.FirstMarked = false;
  readout_.SecondMarked = false;
  readout_.ReadoutHoldoff = 0;
  state_.HiResMode = false;
  state_.MenuActive = false;
  paging_.PageStep = 10;
  state_.VuMeterOn = true;
  state_.QuitRequested = false;
  machine_.Keys().SetBreakCheck(false);
  machine_.NoSound();
  machine_.Screen().SetTextMode();
  dma_capture_.SetLastCount(capture::DmaCapture::kSecondHalfDone);
  machine_.Screen().ClearText();
  analysis_.ClearSampleFrame();
  state_.CurrentRow = 0;
  paging_.CopyPage = 1;
  paging_.DrawPage = 0;
  paging_.ShowingPage0 = true;
  paging_.FlipCount = 0;
}

void MainProgram::StartUp() {
  InitState();
  sound_card_.DetectSoundCard();
  analysis_.ComputeAnalysisParameters();
  dma_capture_.StartCapture();
  // From here on the capture runs: whatever ends the program must stop it first.
  capture_running_ = true;
  stop_capture_at_exit_ = machine_.Exit().AddExitProcedure([this] {
    if (capture_running_) sound_card_.StopCapture();
  });
  OpenDisplay();
  layout_.ResetScreen();
  paging_.InitLayout();
  paging_.ResetPaging();
  layout_.SetWaterfallViewport();
  surface_.SetShowPage(0);
  surface_.SetDrawPage(0);
  StartPointer();
}

void MainProgram::OpenDisplay() {
  surface_.OpenGraphics();
  surface_.SetDisplayMode(display::Surface::kMode640x350);
  spectrum_row_.SetLevelColours(analysis::kStartLevelColours);
}

void MainProgram::StartPointer() {
  pointer_.PointerReset();
  state_.PointerInUse = pointer_.PointerPresent && pointer_.ButtonCount == kButtonsWanted;
  if (state_.PointerInUse) {
    pointer_.ShowPointer();
    pointer_.SetPointerPosition(kPointerStartX, kPointerStartY);
  }
}

void MainProgram::RunFrame() {
  if (observer_ != nullptr) observer_->FrameStarting(frame_number_);
  dma_capture_.WaitForHalf();
  analysis_.SetSampleOffset(analysis::kFrameSampleOffset);
  analysis_.ConvertHalfRing();
  if (state_.VuMeterOn) vu_meter_.UpdateVuMeter();
  fft_.RealFft(analysis_.SampleFrame().data(), analysis::kFrameLog2Size);
  spectrum_row_.DrawSpectrumRow();
  state_.MaxFreqHz =
      static_cast<int16_t>(analysis::RoundHalfEven(spectrum_row_.PeakBin() / analysis_.BinsPerHz()));
  state_.MaxFreqText = std::to_string(state_.MaxFreqHz);
  layout_.ShowMaxFreq();
  clock_.ClockTick();
  if (machine_.Keys().KeyPressed()) keys_.HandleKeys();
  if (!state_.HiResMode && state_.CurrentRow > paging_.CopyStartRow) paging_.CopyNextBand();
  if (state_.CurrentRow >= paging_.BottomRow) {
    if (state_.HiResMode) {
      paging_.HiResPageFull();
    } else {
      paging_.PageChange();
    }
  }
  state_.CurrentRow = static_cast<int16_t>(state_.CurrentRow + 1);
  if (observer_ != nullptr) observer_->FrameEnded(frame_number_, state_);
  ++frame_number_;
}

void MainProgram::ShutDown() {
  sound_card_.StopCapture();
  capture_running_ = false;
  machine_.Screen().SetTextMode();
  machine_.Screen().ClearText();
}

void MainProgram::ShowCpuTime() { layout_.ShowCpuTime(dma_capture_.CpuTimeText); }
void MainProgram::ShowGain() { layout_.ShowGain(); }
void MainProgram::PollPointer() { pointer_.PollPointer(); }
int16_t MainProgram::PointerX() const { return pointer_.PointerX; }
int16_t MainProgram::PointerY() const { return pointer_.PointerY; }
uint16_t MainProgram::PointerButtons() const { return pointer_.PointerButtons; }
void MainProgram::SetPointerPosition(int16_t x, int16_t y) { pointer_.SetPointerPosition(x, y); }
int16_t& MainProgram::ReadoutHoldoff() { return readout_.ReadoutHoldoff; }
void MainProgram::ReadoutStep() { readout_.ReadoutStep(); }
int16_t MainProgram::CurrentRow() const { return state_.CurrentRow; }

}  // namespace talven::core
