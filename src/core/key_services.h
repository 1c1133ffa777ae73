#pragma once
#include <cstdint>

namespace talven::core {

// What the keys and the waterfall paging reach in other subsystems. The main program forwards each
// call to the subsystem that owns it.
class KeyServices {
 public:
  virtual ~KeyServices() = default;

  // Commands of their own subsystems, started by a key.
  virtual void SelectArea() = 0;          // F2: the area selection with the pointer
  virtual void ToggleDisplayMode() = 0;   // F3: 640x350 <-> 640x480
  virtual void EnterTimeOffset() = 0;     // F4: the hour offset of the time labels
  virtual void TimeMarkKey() = 0;         // F6: a time mark
  virtual void SaveImageCommand() = 0;    // F7: prompt, save, top area redrawn
  virtual void ViewStoredPictures() = 0;  // F8: the picture viewer
  virtual void RunAuxProgram() = 0;       // Alt-minus: the auxiliary program

  // The file-name prompt and the save of the whole screen, without the redraw around it.
  virtual void SaveScreen() = 0;

  // The pointer; hiding and showing nest.
  virtual void HidePointer() = 0;
  virtual void ShowPointer() = 0;
  virtual void SetPointerPage(int16_t page) = 0;

  // The two PC-speaker alerts: 1000 Hz for 50 ms, 600 Hz for 2000 ms. Both end in silence.
  virtual void Beep() = 0;
  virtual void LongBeep() = 0;
};

}  // namespace talven::core
