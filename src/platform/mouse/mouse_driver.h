#pragma once
#include <cstdint>

#include "platform/mouse/host_mouse.h"
#include "platform/mouse/mouse_interrupt.h"
#include "platform/video/video.h"

namespace talven::platform {

// The rows of the driver's coordinates: the graphics mode's own, or the 640x200 virtual screen it uses
// in text mode.
int MouseRows(const Video& video);

// The mouse driver: the int 33h services the program uses, on top of the host's pointing device.
// Positions are in the 640-wide coordinates of the mode in force; the driver's pointer is the host's
// own arrow, shown while the driver's show count is 0. Without a host mouse (`present` false) the
// interrupt vector is empty and every call returns its registers unchanged.
class MouseDriver final : public MouseInterrupt {
 public:
  static constexpr uint16_t kReset = 0x00;
  static constexpr uint16_t kShow = 0x01;
  static constexpr uint16_t kHide = 0x02;
  static constexpr uint16_t kPositionAndButtons = 0x03;
  static constexpr uint16_t kSetPosition = 0x04;
  static constexpr uint16_t kHorizontalLimits = 0x07;
  static constexpr uint16_t kVerticalLimits = 0x08;
  static constexpr uint16_t kDisplayPage = 0x1D;
  static constexpr uint16_t kInstalled = 0xFFFF;
  static constexpr uint16_t kButtonCount = 2;
  static constexpr uint16_t kButtonBits = 0x3;
  static constexpr int kTextModeRows = 200;

  MouseDriver(HostMouse& host, const Video& video) : host_(host), video_(video) {}

  MouseVector Int33Vector() const override {
    return host_.present ? MouseVector::kHandler : MouseVector::kNull;
  }
  void Int33(MouseRegisters& registers) override;

  // The driver's own state, for tests.
  int ShowCount() const { return show_count_; }
  int Page() const { return page_; }
  int X() const { return x_; }
  int Y() const { return y_; }

 private:
  void Reset(MouseRegisters& registers);
  void ReadPositionAndButtons(MouseRegisters& registers);
  void SetPosition(int x, int y);
  void FollowHost();
  void ClampPosition();
  void PublishCursor() { host_.cursor_shown = show_count_ == 0; }

  HostMouse& host_;
  const Video& video_;
  int show_count_ = -1;  // 0: shown; below 0: hidden by that many calls
  int x_ = 0;
  int y_ = 0;
  int min_x_ = 0;
  int max_x_ = Video::kGraphicsWidth - 1;
  int min_y_ = 0;
  int max_y_ = kTextModeRows - 1;
  int page_ = 0;
  uint64_t moves_seen_ = 0;
};

}  // namespace talven::platform
