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

uint16_t Register(int16_t value) { return static_cast<uint16_t>(value); }

}  // namespace

Pointer::Pointer(platform::MouseInterrupt& driver, const platform::Video& video, display::Surface& surface,
                 platform::ProgramExit& program_exit)
    : Arrow(surface), driver_(driver), video_(video), surface_(surface) {
  exit_cleanup_ = program_exit.AddExitProcedure([this] {
    if (PointerDrawn) HidePointer();
  });
  PointerReset();
}

void Pointer::ReadVideoMode() {
  const platform::BiosVideoData bios = platform::ReadBiosVideoData(video_);
  TextColumns = bios.columns != 0 ? bios.columns : kDefaultColumns;
  TextRows = bios.last_row != 0 ? bios.last_row + 1 : kDefaultRows;
  PointerWindow = Window{};
  if (IsTextMode(bios.mode)) {
    // Text modes give one past the last cell, as the program has always had it.
    Kind = VideoKind::kText;
    PointerWindow.Right = static_cast<int16_t>(TextColumns * kCellSide);
    PointerWindow.Bottom = static_cast<int16_t>(TextRows * kCellSide);
    return;
  }
  Kind = VideoKind::kGraphics;
  PointerWindow.Right = kScreenRight;
  if (Is350LineMode(bios.mode)) {
    PointerWindow.Bottom = kBottom350;
  } else if (Is480LineMode(bios.mode)) {
    PointerWindow.Bottom = kBottom480;
  } else {
    PointerWindow.Bottom = kBottomOther;
  }
}

void Pointer::PointerReset() {
  ShowLevel = -1;
  PointerDrawn = false;
  Arrow.ClearRebuildImages();
  PointerPressed = false;
  PointerButtons = 0;
  PointerX = 0;
  PointerY = 0;
  ReadVideoMode();
  PointerPresent = false;
  ButtonCount = 0;

  const platform::MouseVector vector = driver_.Int33Vector();
  if (vector == platform::MouseVector::kNull || vector == platform::MouseVector::kIret) return;

  platform::MouseRegisters reset{.ax = Driver::kReset};
  CallDriver(reset);
  ButtonCount = reset.bx;
  PointerPresent = reset.ax == Driver::kInstalled;
  if (PointerPresent) {
    platform::MouseRegisters position{.ax = Driver::kPositionAndButtons};
    CallDriver(position);
    PointerX = static_cast<int16_t>(position.cx);
    PointerY = static_cast<int16_t>(position.dx);
  } else {
    PointerX = static_cast<int16_t>(surface_.LargestX() >> 1);
    PointerY = static_cast<int16_t>(surface_.LargestY() >> 1);
  }
  if (Arrow.ImagesExist()) Arrow.ReleaseImages();
}

void Pointer::ShowPointer() {
  if (ShowLevel < 0) ++ShowLevel;
  if (PointerPresent) {
    // The driver keeps its own count and shows its pointer only when that count reaches 0.
    platform::MouseRegisters show{.ax = Driver::kShow};
    CallDriver(show);
    PointerDrawn = true;
  } else if (Kind == VideoKind::kGraphics) {
    DrawSoftwareArrow();
  }
}

void Pointer::HidePointer() {
  ShowLevel = static_cast<int16_t>(ShowLevel - 1);
  PointerDrawn = false;
  if (PointerPresent) {
    platform::MouseRegisters hide{.ax = Driver::kHide};
    CallDriver(hide);
  } else if (ShowLevel == -1 && Kind == VideoKind::kGraphics) {
    Arrow.Erase();
  }
}

void Pointer::PollPointer() {
  if (!PointerPresent) return;
  platform::MouseRegisters state{.ax = Driver::kPositionAndButtons};
  CallDriver(state);
  PointerX = static_cast<int16_t>(state.cx);
  PointerY = static_cast<int16_t>(state.dx);
  // Any change to a new non-zero state is a press; letting go of everything is not.
  if (state.bx != PointerButtons && state.bx != 0) PointerPressed = true;
  PointerButtons = state.bx;
}

void Pointer::SetPointerPosition(int16_t x, int16_t y) {
  PointerX = Clamp(x, PointerWindow.Left, PointerWindow.Right);
  PointerY = Clamp(y, PointerWindow.Top, PointerWindow.Bottom);
  if (PointerPresent) {
    platform::MouseRegisters move{.ax = Driver::kSetPosition, .cx = Register(x), .dx = Register(y)};
    CallDriver(move);
  }
}

void Pointer::SetPointerWindow(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  PointerWindow = Window{left, top, right, bottom};
  if (!PointerPresent) return;
  platform::MouseRegisters horizontal{
      .ax = Driver::kHorizontalLimits, .cx = Register(left), .dx = Register(right)};
  CallDriver(horizontal);
  platform::MouseRegisters vertical{
      .ax = Driver::kVerticalLimits, .cx = Register(top), .dx = Register(bottom)};
  CallDriver(vertical);
}

void Pointer::SetPointerPage(int16_t page) {
  if (!PointerPresent) return;
  platform::MouseRegisters select{.ax = Driver::kDisplayPage, .bx = Register(page)};
  CallDriver(select);
}

void Pointer::DrawSoftwareArrow() {
  if (PointerDrawn) Arrow.Erase();
  const uint8_t mode = platform::ReadBiosVideoData(video_).mode;
  const int x = IsNarrowMode(mode) ? PointerX >> 1 : PointerX;
  Arrow.Draw(x, PointerY);
  PointerDrawn = true;
}

}  // namespace talven::pointer
