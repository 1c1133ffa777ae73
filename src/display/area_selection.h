#pragma once
#include <cstdint>
#include <vector>

#include "core/key_services.h"
#include "core/program_state.h"
#include "display/surface/surface.h"
#include "platform/machine/machine.h"
#include "pointer/pointer.h"

namespace talven::display {

// F2: a rectangle dragged with the pointer over the waterfall and removed by one more click. The
// screen under its four edges is saved before the outline is drawn, so removing it leaves the
// waterfall exactly as it was. The corners live only while the rectangle is on screen.
class AreaSelection {
 public:
  static constexpr int16_t kWindowTop = 60;  // screen row of waterfall row 0
  static constexpr int16_t kWindowBottom = 349;
  static constexpr int16_t kWindowRight = 639;
  static constexpr int16_t kNormalScreenBottom = 349;
  static constexpr int16_t kHiResScreenBottom = 479;
  // The rectangle follows the pointer only while its area stays below this.
  static constexpr int32_t kAreaLimit = 65522;
  static constexpr int kOutlineColour = 14;

  AreaSelection(Surface& surface, pointer::Pointer& pointer, core::ProgramState& state,
                platform::Machine& machine, core::KeyServices& services)
      : surface_(surface), pointer_(pointer), state_(state), machine_(machine), services_(services) {}

  void SelectArea();

  uint16_t AnchorX = 0;
  uint16_t AnchorY = 0;
  uint16_t CornerX = 0;
  uint16_t CornerY = 0;
  bool OutlineDrawn = false;

 private:
  void DragRectangle();
  void SaveEdges(int x1, int y1, int x2, int y2);
  void RestoreEdges(int x1, int y1, int x2, int y2);
  void DrawOutline(int x1, int y1, int x2, int y2);
  void FlushKeyboard();
  // One poll, with the host serviced first: the driver does not service it, and a closed window must
  // still end the program while the operator drags.
  void PollPointer();
  // PollPointer, then the position in waterfall-window coordinates.
  void PollInWindow();
  bool BeyondAnchor() const;

  Surface& surface_;
  pointer::Pointer& pointer_;
  core::ProgramState& state_;
  platform::Machine& machine_;
  core::KeyServices& services_;
  std::vector<uint8_t> left_edge_;
  std::vector<uint8_t> top_edge_;
  std::vector<uint8_t> right_edge_;
  std::vector<uint8_t> bottom_edge_;
};

}  // namespace talven::display
