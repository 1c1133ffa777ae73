#pragma once
#include <cstdint>
#include <functional>
#include <optional>

#include "display/alerts.h"
#include "display/screen_layout.h"
#include "display/surface/surface.h"
#include "display/waterfall_geometry.h"
#include "pointer/pointer.h"

namespace talven::display {

// The waterfall's rows: the row of the frame in progress (`CurrentRow`), the geometry of the page and
// the two-page bookkeeping that keeps the waterfall running past its bottom row. In 640x350 the rows of
// the shown page, moved up by kPageStep, are copied to the hidden page one band per frame, and the pages
// change when the bottom row is drawn. In 640x480 (one page) the full waterfall is offered for saving
// and restarted at the top.
class WaterfallPaging {
 public:
  static constexpr int16_t kPageStep = 10;
  // F5: the drawing position just before the end of the page.
  static constexpr int16_t kNearPageEndRow = kNormalScreenHeight - kWaterfallTop - kPageStep - 1;
  static constexpr int16_t kNearHiResPageEndRow = kHiResScreenHeight - kWaterfallTop - 5;
  // A band image larger than this does not fit the program's memory block comfortably.
  static constexpr uint16_t kLargestBandImageBytes = 10000;

  // Every way the waterfall starts again under a freshly drawn screen differs only in these.
  struct Restart {
    int16_t current_row;      // the row the frame in progress counts as drawn
    bool hide_pointer_first;  // hidden before the screen is cleared
    bool show_pointer_after;
    bool waterfall_viewport;       // the waterfall's viewport in force afterwards, not the top area's
    std::optional<bool> vu_meter;  // the VU meter switched on or off for the new screen
  };

  // offer_save: the save of the full 640x480 waterfall before it starts again at the top.
  WaterfallPaging(Surface& surface, ScreenLayout& layout, pointer::Pointer& pointer, Alerts& alerts,
                  std::function<void()> offer_save)
      : surface_(surface),
        layout_(layout),
        pointer_(pointer),
        alerts_(alerts),
        offer_save_(std::move(offer_save)) {}

  // Start-up: row 0 of page 0, shown and drawn on, no page changes yet.
  void ResetState();
  // The band geometry for 640x350; leaves the page bookkeeping alone.
  void ResetPaging();
  // Page 0 shown and drawn on, no page changes yet, and the geometry of the mode in use.
  void RestartPaging();
  // The screen drawn afresh and the paging restarted: C, F9, F4, a mode switch, the return from a child
  // program and the full 640x480 waterfall.
  void RestartWaterfall(const Restart& restart);
  // The end of every frame's row: the next band copy, the page change or the full 640x480 waterfall,
  // then the next row. True when the full waterfall was offered for saving and started again.
  bool FinishRow();
  // F5: the drawing position jumps to just before the end of the page.
  void MoveNearPageEnd();

  // Copies the next band of the drawing page to the other page; bands below BottomRow are skipped.
  void CopyNextBand();
  void CopyBand();
  void PageChange();
  void ShowPage0();
  void ShowPage1();
  void HiResPageFull();

  int16_t CurrentRow() const { return current_row_; }
  int16_t BottomRow() const { return bottom_row_; }
  int16_t CopyStartRow() const { return copy_start_row_; }
  int16_t ResumeRow() const { return resume_row_; }
  int16_t BandHeight() const { return band_height_; }
  int16_t BandTop() const { return band_top_; }
  int16_t BandBottom() const { return band_bottom_; }
  int16_t CopyPage() const { return copy_page_; }
  int16_t DrawPage() const { return draw_page_; }
  bool ShowingPage0() const { return showing_page0_; }
  int16_t FlipCount() const { return flip_count_; }
  // Band images obtained and released so far (each copy obtains one and releases it).
  int BandImagesObtained() const { return band_images_obtained_; }
  int BandImagesReleased() const { return band_images_released_; }

 private:
  // Makes page the shown and drawing page after clearing the bottom strip of the page being left.
  void ShowPage(int16_t page);

  Surface& surface_;
  ScreenLayout& layout_;
  pointer::Pointer& pointer_;
  Alerts& alerts_;
  std::function<void()> offer_save_;

  int16_t current_row_ = 0;
  int16_t bottom_row_ = kNormalScreenHeight - kWaterfallTop - 1;
  int16_t copy_start_row_ = kNearPageEndRow;
  int16_t resume_row_ = kNormalScreenHeight - kWaterfallTop - kPageStep;
  int16_t band_height_ = (kNormalScreenHeight - kWaterfallTop - kPageStep) / kPageStep;
  int16_t band_top_ = kPageStep;
  int16_t band_bottom_ = kPageStep + (kNormalScreenHeight - kWaterfallTop - kPageStep) / kPageStep - 1;
  int16_t band_target_row_ = 0;
  int16_t copy_page_ = 1;
  int16_t draw_page_ = 0;
  bool showing_page0_ = true;
  int16_t flip_count_ = 0;
  int band_images_obtained_ = 0;
  int band_images_released_ = 0;
};

}  // namespace talven::display
