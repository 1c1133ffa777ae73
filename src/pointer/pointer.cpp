/*
 * Keeps the program's view of the pointer in step with the mouse driver, and draws a software
 * arrow in graphics modes when no driver answers. PointerReset settles which of the two applies,
 * and the other methods branch on its result. It is also the one place that reads the window, kind
 * and text size from the video mode, so a mode change shows in them only after another reset.
 * Position and buttons are as fresh as the last PollPointer.
 */
#include "pointer/pointer.h"

#include "platform/bios/video_data_area.h"
#include "platform/mouse/mouse_driver.h"

namespace talven::pointer {

namespace {

using Driver = platform::MouseDriver;

constexpr int kCellSide = 8;
constexpr uint16_t kDefaultColumns = 80;
constexpr int kDefaultRows = 25;
constexpr int16_t kScreenRight = 639;
constexpr int16_t kBottom350 = 349;
constexpr int16_t kBottom480 = 479;
constexpr int16_t kBottomOther = 199;

bool IsTextMode(uint8_t mode) { return mode <= 3 || mode == 7; }
bool Is350LineMode(uint8_t mode) { return mode == 0x0F || mode == 0x10; }
bool Is480LineMode(uint8_t mode) { return mode == 0x11 || mode == 0x12; }
// The 320-pixel-wide modes, in which the driver's x counts half pixels.
bool IsNarrowMode(uint8_t mode) { return mode == 0x04 || mode == 0x05 || mode == 0x0D || mode == 0x13; }

int16_t Clamp(int16_t value, int16_t low, int16_t high) {
  if (value > high) return high;
  if (value < low) return low;
  return value;
}

// Keeps the bit pattern: -1 travels as 0xFFFF, which MouseDriver reads back as -1.
uint16_t Register(int16_t value) { return static_cast<uint16_t>(value); }

}  // namespace

Pointer::Pointer(platform::MouseInterrupt& driver, const platform::Video& video, display::Surface& surface,
                 platform::ProgramExit& program_exit)
    : driver_(driver), video_(video), surface_(surface), arrow_(surface) {
  // The procedure captures this, so its registration is held in exit_cleanup_ and must not outlive
  // the object. It hides the pointer only if it is still marked as drawn.
  exit_cleanup_ = program_exit.AddExitProcedure([this] {
    if (pointer_drawn_) HidePointer();
  });
  PointerReset();
}

void Pointer::ReadVideoMode() {
  const platform::BiosVideoData bios = platform::ReadBiosVideoData(video_);
  text_columns_ = bios.columns != 0 ? bios.columns : kDefaultColumns;
  // The BIOS figure is the index of the last row, so 24 means 25 rows; 0 falls back to the
  // default.
  text_rows_ = bios.last_row != 0 ? bios.last_row + 1 : kDefaultRows;
  pointer_window_ = Window{};
  if (IsTextMode(bios.mode)) {
    // Text modes give one past the last cell, as the program has always had it.
    kind_ = VideoKind::kText;
    pointer_window_.Right = static_cast<int16_t>(text_columns_ * kCellSide);
    pointer_window_.Bottom = static_cast<int16_t>(text_rows_ * kCellSide);
    return;
  }
  kind_ = VideoKind::kGraphics;
  // The 320-wide modes get 639 as well, because the driver's x counts half pixels there.
  pointer_window_.Right = kScreenRight;
  if (Is350LineMode(bios.mode)) {
    pointer_window_.Bottom = kBottom350;
  } else if (Is480LineMode(bios.mode)) {
    pointer_window_.Bottom = kBottom480;
  } else {
    pointer_window_.Bottom = kBottomOther;
  }
}

void Pointer::PointerReset() {
  // Matches the count MouseDriver takes on reset, so a single ShowPointer brings both to 0.
  show_level_ = -1;
  pointer_drawn_ = false;
  arrow_.ClearRebuildImages();
  pointer_pressed_ = false;
  pointer_buttons_ = 0;
  pointer_x_ = 0;
  pointer_y_ = 0;
  ReadVideoMode();
  pointer_present_ = false;
  button_count_ = 0;

  // The vector is looked at before the first call, since neither an empty slot nor a bare IRET has
  // a driver behind it. Both leave the pointer absent with no buttons.
  const platform::MouseVector vector = driver_.Int33Vector();
  if (vector == platform::MouseVector::kNull || vector == platform::MouseVector::kIret) return;

  platform::MouseRegisters reset{.ax = Driver::kReset};
  CallDriver(reset);
  button_count_ = reset.bx;
  // AX goes in as 0 and must come back as kInstalled; a call that leaves the registers alone
  // therefore counts as no driver.
  pointer_present_ = reset.ax == Driver::kInstalled;
  if (pointer_present_) {
    // The reset answers only in AX and BX, so the position takes a second call. MouseDriver
    // centres it, giving 320, 240 on a 640x480 screen.
    platform::MouseRegisters position{.ax = Driver::kPositionAndButtons};
    CallDriver(position);
    pointer_x_ = static_cast<int16_t>(position.cx);
    pointer_y_ = static_cast<int16_t>(position.dx);
  } else {
    pointer_x_ = static_cast<int16_t>(surface_.LargestX() >> 1);
    pointer_y_ = static_cast<int16_t>(surface_.LargestY() >> 1);
  }
  if (arrow_.ImagesExist()) arrow_.ReleaseImages();
}

void Pointer::ShowPointer() {
  // Capped at 0, so surplus shows do not pile up: after three in a row, one hide still reaches -1.
  if (show_level_ < 0) ++show_level_;
  if (pointer_present_) {
    // The driver keeps its own count and shows its pointer only when that count reaches 0.
    platform::MouseRegisters show{.ax = Driver::kShow};
    CallDriver(show);
    pointer_drawn_ = true;
  } else if (kind_ == VideoKind::kGraphics) {
    DrawSoftwareArrow();
  }
}

void Pointer::HidePointer() {
  show_level_ = static_cast<int16_t>(show_level_ - 1);
  pointer_drawn_ = false;
  if (pointer_present_) {
    platform::MouseRegisters hide{.ax = Driver::kHide};
    CallDriver(hide);
  } else if (show_level_ == -1 && kind_ == VideoKind::kGraphics) {
    arrow_.Erase();
  }
}

void Pointer::PollPointer() {
  if (!pointer_present_) return;
  platform::MouseRegisters state{.ax = Driver::kPositionAndButtons};
  CallDriver(state);
  pointer_x_ = static_cast<int16_t>(state.cx);
  pointer_y_ = static_cast<int16_t>(state.dx);
  // Any change to a new non-zero state is a press; letting go of everything is not.
  if (state.bx != pointer_buttons_ && state.bx != 0) pointer_pressed_ = true;
  // Kept for the next comparison, so a button held over many polls latches one press only.
  pointer_buttons_ = state.bx;
}

void Pointer::SetPointerPosition(int16_t x, int16_t y) {
  pointer_x_ = Clamp(x, pointer_window_.Left, pointer_window_.Right);
  pointer_y_ = Clamp(y, pointer_window_.Top, pointer_window_.Bottom);
  if (pointer_present_) {
    // MouseDriver clamps these to its own limits, and the next PollPointer replaces both fields
    // with the position it settled on.
    platform::MouseRegisters move{.ax = Driver::kSetPosition, .cx = Register(x), .dx = Register(y)};
    CallDriver(move);
  }
}

void Pointer::SetPointerWindow(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  pointer_window_ = Window{left, top, right, bottom};
  if (!pointer_present_) return;
  platform::MouseRegisters horizontal{
      .ax = Driver::kHorizontalLimits, .cx = Register(left), .dx = Register(right)};
  // MouseDriver pulls its position inside new limits at once, while pointer_x_ and pointer_y_ keep
  // the old one until the next PollPointer.
  CallDriver(horizontal);
  platform::MouseRegisters vertical{
      .ax = Driver::kVerticalLimits, .cx = Register(top), .dx = Register(bottom)};
  CallDriver(vertical);
}

void Pointer::SetPointerPage(int16_t page) {
  if (!pointer_present_) return;
  platform::MouseRegisters select{.ax = Driver::kDisplayPage, .bx = Register(page)};
  CallDriver(select);
}

void Pointer::DrawSoftwareArrow() {
  // The old arrow goes first. Draw saves the background again, so an overlapping arrow would be
  // saved as background and the pixels under it lost.
  if (pointer_drawn_) arrow_.Erase();
  const uint8_t mode = platform::ReadBiosVideoData(video_).mode;
  // In a 320-wide mode a driver x of 300 is screen column 150.
  const int x = IsNarrowMode(mode) ? pointer_x_ >> 1 : pointer_x_;
  arrow_.Draw(x, pointer_y_);
  pointer_drawn_ = true;
}

}  // namespace talven::pointer
