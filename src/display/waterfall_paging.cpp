#include "display/waterfall_paging.h"

#include <memory>
#include <span>

namespace talven::display {

void WaterfallPaging::ResetState() {
  current_row_ = 0;
  copy_page_ = 1;
  draw_page_ = 0;
  showing_page0_ = true;
  flip_count_ = 0;
}

void WaterfallPaging::ResetPaging() {
  bottom_row_ = static_cast<int16_t>(kNormalScreenHeight - kWaterfallTop - 1);
  copy_start_row_ = static_cast<int16_t>(kNormalScreenHeight - kWaterfallTop - kPageStep - 1);
  resume_row_ = static_cast<int16_t>(kNormalScreenHeight - kWaterfallTop - kPageStep);
  band_height_ = static_cast<int16_t>((kNormalScreenHeight - kWaterfallTop - kPageStep) / kPageStep);
  band_top_ = kPageStep;
  band_bottom_ = static_cast<int16_t>(band_top_ + band_height_ - 1);
  band_target_row_ = 0;
}

void WaterfallPaging::RestartPaging() {
  draw_page_ = 0;
  copy_page_ = 1;
  showing_page0_ = true;
  flip_count_ = 0;
  if (layout_.HiResMode()) {
    bottom_row_ = static_cast<int16_t>(kHiResScreenHeight - kWaterfallTop - 1);
  } else {
    ResetPaging();
  }
}

void WaterfallPaging::RestartWaterfall(const Restart& restart) {
  if (restart.hide_pointer_first) pointer_.HidePointer();
  if (restart.vu_meter) layout_.SetVuMeterOn(*restart.vu_meter);
  RestartPaging();
  layout_.ResetScreen();
  if (restart.waterfall_viewport) layout_.SetWaterfallViewport();
  current_row_ = restart.current_row;
  if (restart.show_pointer_after) pointer_.ShowPointer();
}

bool WaterfallPaging::FinishRow() {
  bool restarted = false;
  if (!layout_.HiResMode() && current_row_ > copy_start_row_) CopyNextBand();
  if (current_row_ >= bottom_row_) {
    if (layout_.HiResMode()) {
      HiResPageFull();
      restarted = true;
    } else {
      PageChange();
    }
  }
  current_row_ = static_cast<int16_t>(current_row_ + 1);
  return restarted;
}

void WaterfallPaging::MoveNearPageEnd() {
  if (layout_.HiResMode()) {
    current_row_ = kNearHiResPageEndRow;
    return;
  }
  current_row_ = kNearPageEndRow;
  // The ten band copies that follow must be a whole sequence from its first band: one already under
  // way would run past the bottom of the page.
  ResetPaging();
}

void WaterfallPaging::CopyNextBand() {
  if (pointer_.InUse()) pointer_.HidePointer();
  // A band that would reach below the bottom row (the drawing position moved back into a sequence
  // that had already run) would read and write outside the page: it is left out.
  if (band_bottom_ <= bottom_row_) CopyBand();
  band_top_ = static_cast<int16_t>(band_top_ + band_height_);
  band_bottom_ = static_cast<int16_t>(band_top_ + band_height_ - 1);
  band_target_row_ = static_cast<int16_t>(band_target_row_ + band_height_);
  if (pointer_.InUse()) pointer_.ShowPointer();
}

void WaterfallPaging::CopyBand() {
  const size_t size = Surface::ImageBufferSize(0, band_top_, surface_.LargestX(), band_bottom_);
  if (static_cast<uint16_t>(size) > kLargestBandImageBytes) alerts_.LongBeep();
  auto band_image = std::make_unique<uint8_t[]>(size);
  ++band_images_obtained_;
  const std::span<uint8_t> image(band_image.get(), size);
  surface_.ReadImage(0, band_top_, surface_.LargestX(), band_bottom_, image);
  surface_.SetDrawPage(copy_page_);
  surface_.WriteImage(0, band_target_row_, image, Surface::kImageCopy);
  band_image.reset();
  ++band_images_released_;
  surface_.SetDrawPage(draw_page_);
}

void WaterfallPaging::PageChange() {
  if ((flip_count_ & 1) != 0) {
    ShowPage0();
  } else {
    ShowPage1();
  }
  current_row_ = static_cast<int16_t>(resume_row_ - 1);
  layout_.SetWaterfallViewport();
  ResetPaging();
}

void WaterfallPaging::ShowPage0() { ShowPage(0); }

void WaterfallPaging::ShowPage1() { ShowPage(1); }

void WaterfallPaging::ShowPage(int16_t page) {
  pointer_.HidePointer();
  // The strip the next page starts drawing into, cleared on the page being left so that it is empty
  // when that page is shown again.
  surface_.SetDrawingWindow(0, kWaterfallTop + resume_row_, surface_.LargestX(), kWaterfallTop + bottom_row_,
                            false);
  surface_.ClearDrawingWindow();
  showing_page0_ = page == 0;
  copy_page_ = static_cast<int16_t>(1 - page);
  draw_page_ = page;
  surface_.SetShowPage(page);
  surface_.SetDrawPage(page);
  pointer_.SetPointerPage(page);
  flip_count_ = static_cast<int16_t>(flip_count_ + 1);
  pointer_.ShowPointer();
}

void WaterfallPaging::HiResPageFull() {
  pointer_.HidePointer();
  offer_save_();
  RestartWaterfall({.current_row = 0,
                    .hide_pointer_first = false,
                    .show_pointer_after = true,
                    .waterfall_viewport = true,
                    .vu_meter = std::nullopt});
}

}  // namespace talven::display
