/*
 * Turns captured sound into waterfall rows, one per pass of RunFrame: wait for half of the capture
 * ring, convert it to samples, transform them, draw the row, then serve the clock, the keys and
 * the paging. StartUp must have run first, because the frame relies on a running capture and an
 * open display. While a frame waits, the capture calls back into this object through the small
 * forwards at the end, which serve the pointer and its readout. The flag capture_running_ is
 * shared by the normal shutdown, the display mode callback and the exit procedure.
 */
#include "core/main_program.h"

#include <string>

#include "analysis/round_half_even.h"

namespace talven::core {

namespace {
constexpr int16_t kPointerStartX = 470;
constexpr int16_t kPointerStartY = 20;
constexpr uint16_t kButtonsWanted = 2;
}  // namespace

// Members are built in the order the header declares them, not in the order of this list, and many
// take references to earlier ones. Moving a declaration can therefore hand out a subsystem that is
// not yet built. The capture receives *this while later members do not exist yet, so its callbacks
// must wait until construction is over.
MainProgram::MainProgram(platform::Machine& machine, FrameObserver* observer)
    : machine_(machine),
      observer_(observer),
      surface_(machine.Screen(), machine.Exit(),
               [&machine](std::string_view line) { machine.WriteLine(line); }),
      alerts_(machine),
      sound_card_(machine.Ports(), machine),
      dma_capture_(machine.Ports(), sound_card_, machine, machine.Memory(), *this),
      analysis_(dma_capture_),
      spectrum_row_(analysis_, surface_),
      layout_(surface_, analysis_),
      pointer_(machine.MouseServices(), machine.Screen(), surface_, machine.Exit()),
      // The full 640x480 waterfall offers the prompt and the save alone, without the redraw of F7.
      paging_(surface_, layout_, pointer_, alerts_, [this] { image_save_.SaveScreen(); }),
      vu_meter_(surface_, layout_, analysis_),
      readout_(surface_, layout_, pointer_, paging_),
      clock_(machine, surface_, layout_, paging_),
      display_modes_(machine, surface_, layout_, paging_, alerts_,
                     [this] {
                       // Stopping and clearing the flag go together, so that the exit procedure
                       // does not stop the capture a second time.
                       sound_card_.StopCapture();
                       capture_running_ = false;
                     }),
      menu_(surface_, layout_, paging_),
      keys_(machine, menu_),
      test_tone_(machine),
      child_programs_(machine, surface_, paging_, alerts_),
      area_selection_(surface_, pointer_, layout_, machine, alerts_) {
  keys_.Bind(KeyTable());
}

// The quit request is tested only after a whole frame, so at least one frame runs, and the frame
// in which the quit key is handled still finishes its row and reports to the observer.
int MainProgram::Run() {
  StartUp();
  do {
    RunFrame();
  } while (!keys_.QuitRequested());
  ShutDown();
  return 0;
}

void MainProgram::InitState() {
  const platform::DosDateTime now = machine_.Now();
  analysis_.SetGain(analysis::kStartGain);
  clock_.Reset(static_cast<int16_t>(now.minute));
  test_tone_.Reset();
  readout_.Reset();
  layout_.ResetModes();
  menu_.MarkClosed();
  keys_.Reset();
  machine_.Keys().SetBreakCheck(false);
  machine_.NoSound();
  machine_.Screen().SetTextMode();
  dma_capture_.SetLastCount(capture::DmaCapture::kSecondHalfDone);
  machine_.Screen().ClearText();
  analysis_.ClearSampleFrame();
  paging_.ResetState();
}

void MainProgram::StartUp() {
  InitState();
  sound_card_.DetectSoundCard();
  analysis_.ComputeAnalysisParameters();
  dma_capture_.StartCapture();
  // From here on the capture runs: whatever ends the program must stop it first.
  capture_running_ = true;
  // Registered before the display opens, so an exit during the rest of start-up already stops the
  // capture. The flag is read when the program ends, not here.
  stop_capture_at_exit_ = machine_.Exit().AddExitProcedure([this] {
    if (capture_running_) sound_card_.StopCapture();
  });
  OpenDisplay();
  layout_.ResetScreen();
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
  // The button count must match exactly: with three buttons the pointer stays out of use and is
  // not shown here.
  pointer_.SetInUse(pointer_.PointerPresent() && pointer_.ButtonCount() == kButtonsWanted);
  if (pointer_.InUse()) {
    pointer_.ShowPointer();
    pointer_.SetPointerPosition(kPointerStartX, kPointerStartY);
  }
}

void MainProgram::RunFrame() {
  if (observer_ != nullptr) observer_->FrameStarting(frame_number_);
  dma_capture_.WaitForHalf();
  analysis_.SetSampleOffset(analysis::kFrameSampleOffset);
  analysis_.ConvertHalfRing();
  if (layout_.VuMeterOn()) vu_meter_.UpdateVuMeter();
  // The transform overwrites the sample frame in place, and the row is drawn from the result.
  // Whatever needs the samples themselves has to run before this line.
  fft_.RealFft(analysis_.SampleFrame().data(), analysis::kFrameLog2Size);
  spectrum_row_.DrawSpectrumRow(paging_.CurrentRow());
  // The peak belongs to the row just drawn, so this must follow DrawSpectrumRow. At 2 bins per
  // hertz, for example, bin 1505 gives 752.5, and the tie goes to the even 752.
  max_freq_hz_ =
      static_cast<int16_t>(analysis::RoundHalfEven(spectrum_row_.PeakBin() / analysis_.BinsPerHz()));
  max_freq_text_ = std::to_string(max_freq_hz_);
  layout_.ShowMaxFreq(max_freq_text_);
  clock_.ClockTick();
  if (machine_.Keys().KeyPressed()) keys_.HandleKeys();
  // The full 640x480 waterfall starts again under a fresh top area, without the menu.
  if (paging_.FinishRow()) menu_.MarkClosed();
  if (observer_ != nullptr) {
    // Filled after FinishRow, so the row is the one paging holds after that step, while the
    // frequency belongs to the row just drawn. A quit asked for by the observer's answer is not
    // yet in this report.
    const FrameReport report{paging_.CurrentRow(), max_freq_hz_, max_freq_text_, keys_.QuitRequested()};
    if (observer_->FrameEnded(frame_number_, report)) keys_.RequestQuit();
  }
  ++frame_number_;
}

void MainProgram::ShutDown() {
  sound_card_.StopCapture();
  capture_running_ = false;
  machine_.Screen().SetTextMode();
  machine_.Screen().ClearText();
}

void MainProgram::ClearWaterfall(bool vu_meter_on) {
  // This runs from a key, so FinishRow still follows in the same frame; starting at -1 instead of
  // 0 allows for that step.
  paging_.RestartWaterfall({.current_row = -1,
                            .hide_pointer_first = true,
                            .show_pointer_after = true,
                            .waterfall_viewport = false,
                            .vu_meter = vu_meter_on});
  menu_.MarkClosed();
}

void MainProgram::ShowCpuTime() { layout_.ShowCpuTime(dma_capture_.CpuTimeText()); }
void MainProgram::ShowGain() { layout_.ShowGain(); }
void MainProgram::PollPointer() { pointer_.PollPointer(); }
int16_t MainProgram::PointerX() const { return pointer_.PointerX(); }
int16_t MainProgram::PointerY() const { return pointer_.PointerY(); }
uint16_t MainProgram::PointerButtons() const { return pointer_.PointerButtons(); }
void MainProgram::SetPointerPosition(int16_t x, int16_t y) { pointer_.SetPointerPosition(x, y); }
// Returned by reference, so that the half wait counts down the readout's own counter.
int16_t& MainProgram::ReadoutHoldoff() { return readout_.ReadoutHoldoff(); }
void MainProgram::ReadoutStep() { readout_.ReadoutStep(); }
// The screen row just above the current waterfall row. With the waterfall's top at screen row 60,
// row 10 gives 69, and row 0 gives 59, outside the waterfall.
int MainProgram::GuardedScreenRow() const { return display::kWaterfallTop + paging_.CurrentRow() - 1; }

}  // namespace talven::core
