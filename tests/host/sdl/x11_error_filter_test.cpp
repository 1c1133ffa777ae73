// The X error filter on a real display: a sent event whose window is gone is dropped, every other
// error still reaches the handler that was there before. Skipped without a display; the e2e run
// gives it one.
#include "host/sdl/x11_error_filter.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

// After gtest: Xlib defines macros (None, Bool, ...) that gtest's own names would collide with.
#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace talven::host {
namespace {

// The errors the handler before the filter was given, as (error code, request code).
std::vector<std::pair<int, int>>& ErrorsSeen() {
  static std::vector<std::pair<int, int>> seen;
  return seen;
}

int RecordError(Display* /*display*/, XErrorEvent* error) {
  ErrorsSeen().emplace_back(error->error_code, error->request_code);
  return 0;
}

TEST(X11ErrorFilterTest, DropsOnlyAWakeUpSentToAWindowAlreadyGone) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) GTEST_SKIP() << "no X display";
  XSetErrorHandler(RecordError);
  InstallX11ErrorFilter();
  InstallX11ErrorFilter();  // a second installation must not chain the filter to itself

  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(display, window);
  XEvent wake_up{};
  wake_up.xclient.type = ClientMessage;
  wake_up.xclient.window = window;
  wake_up.xclient.format = 8;
  XSendEvent(display, window, False, NoEventMask, &wake_up);
  XSync(display, False);
  EXPECT_TRUE(ErrorsSeen().empty());

  XMapWindow(display, window);
  XSync(display, False);
  const std::vector<std::pair<int, int>> passed_on = {{BadWindow, X_MapWindow}};
  EXPECT_EQ(ErrorsSeen(), passed_on);
  XCloseDisplay(display);
}

}  // namespace
}  // namespace talven::host
