#pragma once
#include <cstdint>

#include "core/key_services.h"
#include "core/program_state.h"
#include "display/screen_layout.h"
#include "display/surface/surface.h"
#include "platform/machine/machine.h"

namespace talven::display {

// The waterfall geometry and the two-page bookkeeping that keep the waterfall running past its bottom
// row. In 640x350 the rows of the shown page, moved up by PageStep, are copied to the hidden page one
// band per frame, and the pages change when the bottom row is drawn. In 640x480 (one page) the full
// waterfall is offered for saving and restarted at the top.
class WaterfallPaging {
 public:
  static constexpr int16_t kNormalScreenHeight = 350;
  static constexpr int16_t kHiResScreenHeight = 480;
  static constexpr int kLongBeepHz = 600;
  static constexpr int kLongBeepMs = 2000;
  // A band image larger than this does not fit the program's memory block comfortably.
  static constexpr uint16_t kLargestBandImageBytes = 10000;

  WaterfallPaging(Surface& surface, ScreenLayout& layout, core::ProgramState& state,
                  core::KeyServices& services, platform::Machine& machine)
      : surface_(surface), layout_(layout), state_(state), services_(services), machine_(machine) {}

  void InitLayout();
  // The band geometry for 640x350; leaves the page bookkeeping alone.
  void ResetPaging();
  // Page 0 shown and drawn on, no page changes yet, and the geometry of the mode in use.
  void RestartPaging();
  // Copies the next band of the drawing page to the other page; bands below BottomRow are skipped.
  void CopyNextBand();
  void CopyBand();
  void PageChange();
  void ShowPage0();
  void ShowPage1();
  void HiResPageFull();
  void LongBeep();

  // Band images obtained and released so far (each copy obtains one and releases it).
  int BandImagesObtained() const { return band_images_obtained_; }
  int BandImagesReleased() const { return band_images_released_; }

  int16_t WaterfallTop = 60;
  int16_t BottomRow = 289;
  int16_t CopyStartRow = 279;
  int16_t ResumeRow = 280;
  int16_t PageStep = 10;
  int16_t BandHeight = 28;
  int16_t BandTop = 10;
  int16_t BandBottom = 37;
  int16_t BandTargetRow = 0;
  int16_t CopyPage = 1;
  int16_t DrawPage = 0;
  bool ShowingPage0 = true;
  int16_t FlipCount = 0;

 private:
  // Makes page the shown and drawing page after clearing the bottom strip of the page being left.
  void ShowPage(int16_t page);

  Surface& surface_;
  ScreenLayout& layout_;
  core::ProgramState& state_;
  core::KeyServices& services_;
  platform::Machine& machine_;
  int band_images_obtained_ = 0;
  int band_images_released_ = 0;
};

}  // namespace talven::display
