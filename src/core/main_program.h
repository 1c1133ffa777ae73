#pragma once
#include <memory>

#include "analysis/analysis_state.h"
#include "analysis/real_fft.h"
#include "analysis/spectrum_row.h"
#include "capture/dma_capture.h"
#include "capture/half_wait_services.h"
#include "capture/sound_card.h"
#include "core/child_programs.h"
#include "core/clock_labels.h"
#include "core/display_modes.h"
#include "core/frame_observer.h"
#include "core/key_commands.h"
#include "core/key_services.h"
#include "core/program_state.h"
#include "display/area_selection.h"
#include "display/frequency_readout.h"
#include "display/screen_layout.h"
#include "display/surface/surface.h"
#include "display/vu_meter.h"
#include "display/waterfall_paging.h"
#include "export/image_save.h"
#include "platform/machine/machine.h"
#include "pointer/pointer.h"

namespace talven::core {

// The main program: start-up, the frame cycle that turns each completed half of the capture ring into
// one waterfall row, and shutdown. It owns every subsystem and wires them to each other.
class MainProgram final : private capture::HalfWaitServices, private KeyServices {
 public:
  explicit MainProgram(platform::Machine& machine, FrameObserver* observer = nullptr);

  // Runs to the end and returns the exit code. Start-up failures end the program inside.
  int Run();

  // Short alert on the PC speaker.
  void Beep() override;

  ProgramState& State() { return state_; }
  display::Surface& Surface() { return surface_; }
  analysis::AnalysisState& Analysis() { return analysis_; }
  capture::DmaCapture& Capture() { return dma_capture_; }
  analysis::SpectrumRow& Row() { return spectrum_row_; }
  display::WaterfallPaging& Paging() { return paging_; }
  KeyCommands& Keys() { return keys_; }
  ChildPrograms& Children() { return child_programs_; }
  image_export::ImageSave& Export() { return image_save_; }

 private:
  void InitState();
  void StartUp();
  void OpenDisplay();
  void StartPointer();
  void RunFrame();
  void ShutDown();

  // What the half wait calls outside the capture.
  void ShowCpuTime() override;
  void ShowGain() override;
  void PollPointer() override;
  int16_t PointerX() const override;
  int16_t PointerY() const override;
  uint16_t PointerButtons() const override;
  void SetPointerPosition(int16_t x, int16_t y) override;
  int16_t& ReadoutHoldoff() override;
  void ReadoutStep() override;
  int16_t CurrentRow() const override;

  // What the keys and the paging reach in other subsystems (main_program_services.cpp).
  void SelectArea() override;
  void ToggleDisplayMode() override;
  void EnterTimeOffset() override;
  void TimeMarkKey() override;
  void SaveImageCommand() override;
  void ViewStoredPictures() override;
  void RunAuxProgram() override;
  void SaveScreen() override;
  void HidePointer() override;
  void ShowPointer() override;
  void SetPointerPage(int16_t page) override;
  void LongBeep() override;

  platform::Machine& machine_;
  FrameObserver* observer_;
  ProgramState state_;
  display::Surface surface_;
  capture::SoundCard sound_card_;
  capture::DmaCapture dma_capture_;
  analysis::AnalysisState analysis_;
  analysis::SplitRadixFft fft_;
  analysis::SpectrumRow spectrum_row_;
  display::ScreenLayout layout_;
  display::WaterfallPaging paging_;
  display::VuMeter vu_meter_;
  pointer::Pointer pointer_;
  display::FrequencyReadout readout_;
  image_export::ImageSave image_save_{machine_, surface_, layout_, pointer_};
  ClockLabels clock_;
  DisplayModes display_modes_;
  KeyCommands keys_;
  ChildPrograms child_programs_{machine_, surface_, layout_, paging_, state_, *this};
  display::AreaSelection area_selection_{surface_, pointer_, state_, machine_, *this};
  int frame_number_ = 0;
  bool capture_running_ = false;
  platform::ExitProcedure stop_capture_at_exit_;
};

}  // namespace talven::core
