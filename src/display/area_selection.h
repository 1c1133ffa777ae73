#pragma once
#include <cstdint>
#include <vector>

#include "display/alerts.h"
#include "display/screen_layout.h"
#include "display/surface/surface.h"
#include "display/waterfall_geometry.h"
#include "platform/machine/machine.h"
#include "pointer/pointer.h"

namespace talven::display {

// F2: a rectangle dragged with the pointer over the waterfall and removed by one more click. The
// screen under its four edges is saved before the outline is drawn, so removing it leaves the
// waterfall exactly as it was. The corners live only while the rectangle is on screen.
class AreaSelection {
 public:
  static constexpr int16_t kWindowTop = kWaterfallTop;
  static constexpr int16_t kWindowBottom = kNormalScreenHeight - 1;
  static constexpr int16_t kWindowRight = kScreenRight;
  static constexpr int16_t kNormalScreenBottom = kNormalScreenHeight - 1;
  static constexpr int16_t kHiResScreenBottom = kHiResScreenHeight - 1;
  // The rectangle follows the pointer only while its area stays below this.
  static constexpr int32_t kAreaLimit = 65522;
  static constexpr int kOutlineColour = 14;

  AreaSelection(Surface& surface, pointer::Pointer& pointer, ScreenLayout& layout, platform::Machine& machine,
                Alerts& alerts)
      : surface_(surface), pointer_(pointer), layout_(layout), machine_(machine), alerts_(alerts) {}

  // False when there is no pointer to select with: one beep and nothing else.
  bool SelectArea();

  uint16_t AnchorX() const { return anchor_x_; }
  uint16_t AnchorY() const { return anchor_y_; }
  uint16_t CornerX() const { return corner_x_; }
  uint16_t CornerY() const { return corner_y_; }
  bool OutlineDrawn() const { return outline_drawn_; }

 private:
  void DragRectangle();
  void SaveEdges(int x1, int y1, int x2, int y2);
  void RestoreEdges(int x1, int y1, int x2, int y2);
  void DrawOutline(int x1, int y1, int x2, int y2);
  void FlushKeyboard();
  // One poll, with the host serviced first: the driver does not service it, and a closed window must
  // still end the program while the operator drags.
  void PollPointer();
  // PollPointer, then the pointer's row in waterfall-window coordinates into window_y_.
  void PollInWindow();
  bool BeyondAnchor() const;

  Surface& surface_;
  pointer::Pointer& pointer_;
  ScreenLayout& layout_;
  platform::Machine& machine_;
  Alerts& alerts_;
  uint16_t anchor_x_ = 0;
  uint16_t anchor_y_ = 0;
  uint16_t corner_x_ = 0;
  uint16_t corner_y_ = 0;
  bool outline_drawn_ = false;
  // The pointer's row counted from the window's top, as of the last PollInWindow; the pointer itself
  // keeps the driver's screen row.
  int16_t window_y_ = 0;
  std::vector<uint8_t> left_edge_;
  std::vector<uint8_t> top_edge_;
  std::vector<uint8_t> right_edge_;
  std::vector<uint8_t> bottom_edge_;
};

}  // namespace talven::display
