#include "platform/mouse/mouse_driver.h"

#include <algorithm>
#include <utility>

namespace talven::platform {

namespace {
// Register values are 16-bit; coordinates in them are signed.
int Signed(uint16_t value) { return static_cast<int16_t>(value); }
uint16_t Register(int value) { return static_cast<uint16_t>(value); }
}  // namespace

int MouseRows(const Video& video) {
  return video.CurrentMode() == Video::Mode::kGraphics ? video.Height() : MouseDriver::kTextModeRows;
}

void MouseDriver::Int33(MouseRegisters& registers) {
  if (!host_.present) return;
  switch (registers.ax) {
    case kReset:
      Reset(registers);
      break;
    case kShow:
      if (show_count_ < 0) ++show_count_;
      break;
    case kHide:
      --show_count_;
      break;
    case kPositionAndButtons:
      ReadPositionAndButtons(registers);
      break;
    case kSetPosition:
      SetPosition(Signed(registers.cx), Signed(registers.dx));
      break;
    case kHorizontalLimits:
      min_x_ = Signed(registers.cx);
      max_x_ = Signed(registers.dx);
      if (min_x_ > max_x_) std::swap(min_x_, max_x_);
      ClampPosition();
      break;
    case kVerticalLimits:
      min_y_ = Signed(registers.cx);
      max_y_ = Signed(registers.dx);
      if (min_y_ > max_y_) std::swap(min_y_, max_y_);
      ClampPosition();
      break;
    case kDisplayPage:
      page_ = registers.bx;
      break;
    default:
      break;
  }
  PublishCursor();
}

void MouseDriver::Reset(MouseRegisters& registers) {
  // Pointer hidden, whole screen of the mode in force, first page, centred; presses forgotten. The
  // host's own pointer is not moved: the next move of the operator's mouse is taken from there.
  show_count_ = -1;
  min_x_ = 0;
  max_x_ = Video::kGraphicsWidth - 1;
  min_y_ = 0;
  max_y_ = MouseRows(video_) - 1;
  page_ = 0;
  x_ = (max_x_ + 1) / 2;
  y_ = (max_y_ + 1) / 2;
  host_.pressed = 0;
  moves_seen_ = host_.moves;
  registers.ax = kInstalled;
  registers.bx = kButtonCount;
}

void MouseDriver::FollowHost() {
  if (host_.moves == moves_seen_) return;
  moves_seen_ = host_.moves;
  x_ = host_.x;
  y_ = host_.y;
  ClampPosition();
}

void MouseDriver::ReadPositionAndButtons(MouseRegisters& registers) {
  FollowHost();
  // A press is reported at least once even when its release came before this read: the host hands
  // over input in batches, and a click inside one batch would otherwise never be seen by polling.
  registers.bx = static_cast<uint16_t>((host_.buttons | host_.pressed) & kButtonBits);
  host_.pressed = 0;
  registers.cx = Register(x_);
  registers.dx = Register(y_);
}

void MouseDriver::SetPosition(int x, int y) {
  moves_seen_ = host_.moves;  // moves made before this are overtaken by it
  x_ = x;
  y_ = y;
  ClampPosition();
  // The host's arrow goes where the program put the pointer.
  host_.x = x_;
  host_.y = y_;
  host_.warp_pending = true;
}

void MouseDriver::ClampPosition() {
  x_ = std::clamp(x_, min_x_, max_x_);
  y_ = std::clamp(y_, min_y_, max_y_);
}

}  // namespace talven::platform
