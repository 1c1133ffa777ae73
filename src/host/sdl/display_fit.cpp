/*
 * Converts between frame, window and mouse coordinates in whole numbers. WindowScale picks a size
 * before there is a window, and FitFrame then places the picture inside one. The two mouse
 * conversions work from that rectangle, so they need the one the picture is really shown in.
 */
#include "host/sdl/display_fit.h"

#include <algorithm>
#include <cstdint>

namespace talven::platform {

namespace {
constexpr int kAspectWidth = 4;
constexpr int kAspectHeight = 3;
constexpr int kTitleBarAllowance = 40;  // desktop pixels kept free for the window's decorations

int ScaleToMouse(int offset, int shown_extent, int mouse_extent) {
  if (shown_extent <= 0 || mouse_extent <= 0) return 0;
  const int64_t scaled = int64_t{offset} * mouse_extent / shown_extent;
  // Points in the border beside the picture land on its nearest edge: with 1280 pixels for 640
  // coordinates, offset 1300 scales to 650 and becomes 639.
  return static_cast<int>(std::clamp<int64_t>(scaled, 0, mouse_extent - 1));
}

// The middle of the window pixels that map to one mouse coordinate, so that mapping back gives it again.
int MouseToScale(int mouse_offset, int shown_extent, int mouse_extent) {
  if (shown_extent <= 0 || mouse_extent <= 0) return 0;
  const int64_t offset = std::clamp(mouse_offset, 0, mouse_extent - 1);
  const auto first_at = [&](int64_t coordinate) {
    // ScaleToMouse rounds down, so a coordinate's first pixel is found by rounding up. With 1920
    // pixels for 640 coordinates, coordinate 10 owns pixels 30 to 32; the middle, 31, maps back to
    // 10.
    return (coordinate * shown_extent + mouse_extent - 1) / mouse_extent;  // rounded up
  };
  const int64_t first = first_at(offset);
  // In a picture smaller than the mouse range a coordinate may own no pixel, which would put the
  // last before the first.
  const int64_t last = std::max(first, first_at(offset + 1) - 1);
  return static_cast<int>((first + last) / 2);
}
}  // namespace

int MonitorHeight(int frame_width) { return frame_width * kAspectHeight / kAspectWidth; }

ShownRect FitFrame(int frame_width, int window_width, int window_height) {
  ShownRect shown;
  const int logical_width = std::max(frame_width, 1);
  // A width of 1 gives a height of 0, which the divisions below cannot take.
  const int logical_height = std::max(MonitorHeight(logical_width), 1);
  // A 640 wide frame in a 1920x1080 window gets min(3, 2) = 2, so 1280x960 at (320, 60).
  const int scale = std::min(window_width / logical_width, window_height / logical_height);
  if (scale >= 1) {
    shown.width = logical_width * scale;
    shown.height = logical_height * scale;
  } else if (int64_t{window_width} * logical_height <= int64_t{window_height} * logical_width) {
    // The width is the limit here: a 500x400 window shows the 640x480 shape at 500x375.
    shown.width = std::max(window_width, 0);
    shown.height = static_cast<int>(int64_t{shown.width} * logical_height / logical_width);
  } else {
    // The height is the limit here: a 600x300 window shows it at 400x300.
    shown.height = std::max(window_height, 0);
    shown.width = static_cast<int>(int64_t{shown.height} * logical_width / logical_height);
  }
  shown.x = (window_width - shown.width) / 2;
  shown.y = (window_height - shown.height) / 2;
  return shown;
}

int WindowScale(int requested_scale, int frame_width, int desktop_width, int desktop_height) {
  if (requested_scale > 0) return requested_scale;
  const int logical_width = std::max(frame_width, 1);
  const int logical_height = std::max(MonitorHeight(logical_width), 1);
  // On a 1920x960 desktop a 640 wide frame gets scale 1, not 2, because 920 rows hold only one
  // 480.
  const int fitting =
      std::min(desktop_width / logical_width, (desktop_height - kTitleBarAllowance) / logical_height);
  return std::max(fitting, 1);
}

MousePoint WindowToMouse(const ShownRect& shown, int window_x, int window_y, int mouse_width,
                         int mouse_rows) {
  return {ScaleToMouse(window_x - shown.x, shown.width, mouse_width),
          ScaleToMouse(window_y - shown.y, shown.height, mouse_rows)};
}

MousePoint MouseToWindow(const ShownRect& shown, int mouse_x, int mouse_y, int mouse_width, int mouse_rows) {
  return {shown.x + MouseToScale(mouse_x, shown.width, mouse_width),
          shown.y + MouseToScale(mouse_y, shown.height, mouse_rows)};
}

}  // namespace talven::platform
