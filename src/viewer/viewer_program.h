#pragma once
#include <cstdint>

#include "display/surface/surface.h"
#include "platform/machine.h"

namespace talven::viewer {

// The picture viewer's main program: start-up, the viewing loop and the end. So far the loop only
// reads keys until Esc; the picture list and the decoder come later.
class ViewerProgram {
 public:
  explicit ViewerProgram(platform::Machine& machine);

  int Run();

  display::Surface& Surface() { return surface_; }
  uint8_t PromptKey = 0;

 private:
  void ViewingLoop();
  void ShowPictureList() {}
  void AskPictureName();

  platform::Machine& machine_;
  display::Surface surface_;
};

}  // namespace talven::viewer
