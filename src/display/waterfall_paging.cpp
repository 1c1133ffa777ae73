#include "display/waterfall_paging.h"

#include <memory>
#include <span>

namespace talven::display {

void WaterfallPaging::InitLayout() {
  WaterfallTop = ScreenLayout::kWaterfallTop;
  BottomRow = static_cast<int16_t>(kNormalScreenHeight - WaterfallTop);
}

void WaterfallPaging::ResetPaging() {
  BottomRow = static_cast<int16_t>(kNormalScreenHeight - WaterfallTop - 1);
  CopyStartRow = static_cast<int16_t>(kNormalScreenHeight - WaterfallTop - PageStep - 1);
  ResumeRow = static_cast<int16_t>(kNormalScreenHeight - WaterfallTop - PageStep);
  BandHeight = static_cast<int16_t>((kNormalScreenHeight - WaterfallTop - PageStep) / PageStep);
  BandTop = PageStep;
  BandBottom = static_cast<int16_t>(BandTop + BandHeight - 1);
  BandTargetRow = 0;
}

void WaterfallPaging::RestartPaging() {
  DrawPage = 0;
  CopyPage = 1;
  ShowingPage0 = true;
  FlipCount = 0;
  if (state_.HiResMode) {
    BottomRow = static_cast<int16_t>(kHiResScreenHeight - WaterfallTop - 1);
  } else {
    ResetPaging();
  }
}

void WaterfallPaging::CopyNextBand() {
  if (state_.PointerInUse) services_.HidePointer();
  // A band that would reach below the bottom row (the drawing position moved back into a sequence
  // that had already run) would read and write outside the page: it is left out.
  if (BandBottom <= BottomRow) CopyBand();
  BandTop = static_cast<int16_t>(BandTop + BandHeight);
  BandBottom = static_cast<int16_t>(BandTop + BandHeight - 1);
  BandTargetRow = static_cast<int16_t>(BandTargetRow + BandHeight);
  if (state_.PointerInUse) services_.ShowPointer();
}

void WaterfallPaging::CopyBand() {
  const size_t size = Surface::ImageBufferSize(0, BandTop, surface_.LargestX(), BandBottom);
  if (static_cast<uint16_t>(size) > kLargestBandImageBytes) LongBeep();
  auto band_image = std::make_unique<uint8_t[]>(size);
  ++band_images_obtained_;
  const std::span<uint8_t> image(band_image.get(), size);
  surface_.ReadImage(0, BandTop, surface_.LargestX(), BandBottom, image);
  surface_.SetDrawPage(CopyPage);
  surface_.WriteImage(0, BandTargetRow, image, Surface::kImageCopy);
  band_image.reset();
  ++band_images_released_;
  surface_.SetDrawPage(DrawPage);
}

void WaterfallPaging::PageChange() {
  if ((FlipCount & 1) != 0) {
    ShowPage0();
  } else {
    ShowPage1();
  }
  state_.CurrentRow = static_cast<int16_t>(ResumeRow - 1);
  layout_.SetWaterfallViewport();
  ResetPaging();
}

void WaterfallPaging::ShowPage0() { ShowPage(0); }

void WaterfallPaging::ShowPage1() { ShowPage(1); }

void WaterfallPaging::ShowPage(int16_t page) {
  services_.HidePointer();
  // The strip the next page starts drawing into, cleared on the page being left so that it is empty
  // when that page is shown again.
  surface_.SetDrawingWindow(0, WaterfallTop + ResumeRow, surface_.LargestX(), WaterfallTop + BottomRow,
                            false);
  surface_.ClearDrawingWindow();
  ShowingPage0 = page == 0;
  CopyPage = static_cast<int16_t>(1 - page);
  DrawPage = page;
  surface_.SetShowPage(page);
  surface_.SetDrawPage(page);
  services_.SetPointerPage(page);
  FlipCount = static_cast<int16_t>(FlipCount + 1);
  services_.ShowPointer();
}

void WaterfallPaging::HiResPageFull() {
  services_.HidePointer();
  services_.SaveScreen();
  layout_.ResetScreen();
  layout_.SetWaterfallViewport();
  BottomRow = static_cast<int16_t>(kHiResScreenHeight - WaterfallTop - 1);
  state_.CurrentRow = 0;
  state_.MenuActive = false;
  services_.ShowPointer();
}

void WaterfallPaging::LongBeep() {
  machine_.Sound(kLongBeepHz);
  machine_.DelayMs(kLongBeepMs);
  machine_.NoSound();
}

}  // namespace talven::display
