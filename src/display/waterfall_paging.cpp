#include "display/waterfall_paging.h"

namespace talven::display {

void WaterfallPaging::InitLayout() {
  WaterfallTop = 60;
  BottomRow = static_cast<int16_t>(kNormalScreenHeight - WaterfallTop);
}

void WaterfallPaging::ResetPaging() {
  BottomRow = static_cast<int16_t>(kNormalScreenHeight - WaterfallTop - 1);
  CopyStartRow = static_cast<int16_t>(BottomRow - PageStep);
  ResumeRow = static_cast<int16_t>(BottomRow - PageStep + 1);
  BandHeight = static_cast<int16_t>((BottomRow + 1 - PageStep) / PageStep);
}

}  // namespace talven::display
