#pragma once
#include <cstdint>

namespace talven::display {

// The waterfall geometry and the two-page bookkeeping that keeps the waterfall running past its
// bottom row. The geometry is in place; the band copies and page changes come later.
class WaterfallPaging {
 public:
  static constexpr int16_t kNormalScreenHeight = 350;

  void InitLayout();
  void ResetPaging();
  void CopyNextBand() {}
  void PageChange() {}
  void HiResPageFull() {}

  int16_t WaterfallTop = 60;
  int16_t BottomRow = 289;
  int16_t CopyStartRow = 279;
  int16_t ResumeRow = 280;
  int16_t PageStep = 10;
  int16_t BandHeight = 28;
  int16_t CopyPage = 1;
  int16_t DrawPage = 0;
  bool ShowingPage0 = true;
  int16_t FlipCount = 0;
};

}  // namespace talven::display
