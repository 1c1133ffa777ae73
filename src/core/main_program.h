#pragma once
#include <memory>
#include <string>
#include <vector>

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
#include "core/test_tone.h"
#include "core/utilities_menu.h"
#include "display/alerts.h"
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
// one waterfall row, and shutdown. It owns every subsystem, wires them to each other and binds the
// operator's keys to their commands (key_table.cpp).
class MainProgram final : private capture::HalfWaitServices {
 public:
  explicit MainProgram(platform::Machine& machine, FrameObserver* observer = nullptr);

  // Runs to the end and returns the exit code. Start-up failures end the program inside.
  int Run();

  // Short alert on the PC speaker.
  void Beep() { alerts_.Beep(); }

  display::Surface& Surface() { return surface_; }
  analysis::AnalysisState& Analysis() { return analysis_; }
  capture::DmaCapture& Capture() { return dma_capture_; }
  analysis::SpectrumRow& Row() { return spectrum_row_; }
  display::ScreenLayout& Layout() { return layout_; }
  display::WaterfallPaging& Paging() { return paging_; }
  display::Alerts& Alerts() { return alerts_; }
  UtilitiesMenu& Menu() { return menu_; }
  KeyCommands& Keys() { return keys_; }
  TestTone& Tone() { return test_tone_; }
  ChildPrograms& Children() { return child_programs_; }
  image_export::ImageSave& Export() { return image_save_; }
  // The pointer as start-up found it (whether it is in use), for whoever watches the program.
  const pointer::Pointer& Pointer() const { return pointer_; }
  // The strongest frequency of the last frame, as "Max Freq=" shows it.
  int16_t MaxFreqHz() const { return max_freq_hz_; }

 private:
  void InitState();
  void StartUp();
  void OpenDisplay();
  void StartPointer();
  void RunFrame();
  void ShutDown();
  // The key table: every key's command, bound to the subsystem that owns it.
  std::vector<KeyCommands::Binding> KeyTable();
  // C and F9: the waterfall starts again at its top under a freshly drawn top area.
  void ClearWaterfall(bool vu_meter_on);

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
  int GuardedScreenRow() const override;

  platform::Machine& machine_;
  FrameObserver* observer_;
  display::Surface surface_;
  display::Alerts alerts_;
  capture::SoundCard sound_card_;
  capture::DmaCapture dma_capture_;
  analysis::AnalysisState analysis_;
  analysis::SplitRadixFft fft_;
  analysis::SpectrumRow spectrum_row_;
  display::ScreenLayout layout_;
  pointer::Pointer pointer_;
  image_export::ImageSave image_save_{machine_, surface_, layout_, pointer_};
  display::WaterfallPaging paging_;
  display::VuMeter vu_meter_;
  display::FrequencyReadout readout_;
  ClockLabels clock_;
  DisplayModes display_modes_;
  UtilitiesMenu menu_;
  KeyCommands keys_;
  TestTone test_tone_;
  ChildPrograms child_programs_;
  display::AreaSelection area_selection_;
  int16_t max_freq_hz_ = 0;
  std::string max_freq_text_;
  int frame_number_ = 0;
  bool capture_running_ = false;
  platform::ExitProcedure stop_capture_at_exit_;
};

}  // namespace talven::core
