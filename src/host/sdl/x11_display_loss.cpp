#include "host/sdl/x11_display_loss.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <utility>

namespace talven::host {

namespace {

constexpr int kSecondLossExitCode = 1;

using XIOErrorHandlerFunction = int (*)(Display*);

struct LossHandling {
  std::function<void(std::string_view)> lost;
  XIOErrorHandlerFunction xlib_handler = nullptr;  // the one replaced, put back when `lost` is empty
  bool installed = false;
};

LossHandling& Handling() {
  static LossHandling handling;
  return handling;
}

int HandleDisplayLoss(Display* display) {
  // Taken out before the call, so that a loss while ending finds nothing to call again.
  std::function<void(std::string_view)> lost = std::exchange(Handling().lost, nullptr);
  if (lost) lost(DisplayString(display));
  _exit(kSecondLossExitCode);
}

}  // namespace

void OnX11DisplayLost(std::function<void(std::string_view display_name)> lost) {
  LossHandling& handling = Handling();
  if (lost) {
    handling.lost = std::move(lost);
    if (!handling.installed) handling.xlib_handler = XSetIOErrorHandler(HandleDisplayLoss);
    handling.installed = true;
  } else if (handling.installed) {
    XSetIOErrorHandler(handling.xlib_handler);
    handling.lost = nullptr;
    handling.installed = false;
  }
}

}  // namespace talven::host
