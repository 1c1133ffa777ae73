#pragma once
#include <cstdint>

#include "display/surface/surface.h"
#include "platform/host_link/program_exit.h"
#include "platform/mouse/mouse_interrupt.h"
#include "platform/video/video.h"
#include "pointer/software_arrow.h"

namespace talven::pointer {

// The program's only contact with the pointing device: the mouse driver reached through int 33h,
// polled (no handler is installed), with a show/hide nesting level. Without a driver the software
// arrow stands in for the driver's pointer.
class Pointer {
 public:
  enum class VideoKind { kText, kGraphics };
  struct Window {
    int16_t Left = 0;
    int16_t Top = 0;
    int16_t Right = 0;
    int16_t Bottom = 0;
  };

  // The module's start: no images yet, the exit cleanup registered, and a first PointerReset (which
  // sees the video mode the program started in).
  Pointer(platform::MouseInterrupt& driver, const platform::Video& video, display::Surface& surface,
          platform::ProgramExit& program_exit);

  // Finds and resets the driver and sets every default from the video mode in force.
  void PointerReset();
  // One nesting level each way; shown at level 0.
  void ShowPointer();
  void HidePointer();
  // Position and buttons from the driver; latches presses into PointerPressed.
  void PollPointer();
  // The press latched by PollPointer has been acted on (or is stale and dropped): the latch clears.
  void ConsumePress() { pointer_pressed_ = false; }
  // Clamped into PointerWindow here; the driver gets the values as given.
  void SetPointerPosition(int16_t x, int16_t y);
  void SetPointerWindow(int16_t left, int16_t top, int16_t right, int16_t bottom);
  // The display page the driver draws its pointer on.
  void SetPointerPage(int16_t page);
  // Whether the program works with the pointer: a driver with the buttons it wants. Set at start-up.
  bool InUse() const { return in_use_; }
  void SetInUse(bool in_use) { in_use_ = in_use; }

  int16_t PointerX() const { return pointer_x_; }
  int16_t PointerY() const { return pointer_y_; }
  uint16_t PointerButtons() const { return pointer_buttons_; }  // bit 0 left, bit 1 right
  bool PointerPresent() const { return pointer_present_; }
  uint16_t ButtonCount() const { return button_count_; }
  // Set by PollPointer, cleared by ConsumePress.
  bool PointerPressed() const { return pointer_pressed_; }
  int16_t ShowLevel() const { return show_level_; }
  bool PointerDrawn() const { return pointer_drawn_; }
  const Window& PointerWindow() const { return pointer_window_; }
  VideoKind Kind() const { return kind_; }
  int TextColumns() const { return text_columns_; }
  int TextRows() const { return text_rows_; }
  const SoftwareArrow& Arrow() const { return arrow_; }

 private:
  void ReadVideoMode();
  void DrawSoftwareArrow();
  void CallDriver(platform::MouseRegisters& registers) { driver_.Int33(registers); }

  platform::MouseInterrupt& driver_;
  const platform::Video& video_;
  display::Surface& surface_;
  bool in_use_ = false;
  int16_t pointer_x_ = 0;
  int16_t pointer_y_ = 0;
  uint16_t pointer_buttons_ = 0;
  bool pointer_present_ = false;
  uint16_t button_count_ = 0;
  bool pointer_pressed_ = false;
  int16_t show_level_ = -1;
  bool pointer_drawn_ = false;
  Window pointer_window_;
  VideoKind kind_ = VideoKind::kText;
  int text_columns_ = 0;
  int text_rows_ = 0;
  SoftwareArrow arrow_;
  // Last, so it is unregistered before the state it reads goes.
  platform::ExitProcedure exit_cleanup_;
};

}  // namespace talven::pointer
