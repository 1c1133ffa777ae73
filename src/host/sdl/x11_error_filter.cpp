#include "host/sdl/x11_error_filter.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace talven::host {

namespace {

using XErrorHandlerFunction = int (*)(Display*, XErrorEvent*);

// Xlib's error handler is one process-wide function without a context argument, so the handler it
// replaced can only be kept where that function finds it. Written once, by the first installation.
XErrorHandlerFunction& PreviousHandler() {
  static XErrorHandlerFunction previous = nullptr;
  return previous;
}

int FilterXError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  XErrorHandlerFunction previous = PreviousHandler();
  return previous != nullptr ? previous(display, error) : 0;
}

}  // namespace

void InstallX11ErrorFilter() {
  if (PreviousHandler() != nullptr) return;
  PreviousHandler() = XSetErrorHandler(FilterXError);
}

}  // namespace talven::host
