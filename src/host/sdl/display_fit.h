#pragma once

namespace talven::platform {

// Placement of the emulated display in a host window. Every mode is shown at the 4:3 shape a PC
// monitor gave it (640x350 stretched to 640x480), scaled by a whole factor when the window allows.
struct ShownRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const ShownRect&) const = default;
};

// The height a frame of this width had on a 4:3 monitor.
int MonitorHeight(int frame_width);

// Where a frame of frame_width pixels across is shown in a window (or drawable) of the given size:
// centred, at 4:3, the largest whole multiple that fits; a window smaller than one multiple gets the
// largest 4:3 rectangle that fits.
ShownRect FitFrame(int frame_width, int window_width, int window_height);

// The whole scale for a new window on a desktop area of the given size: the requested one, or for 0
// the largest that fits with room for a title bar (at least 1).
int WindowScale(int requested_scale, int frame_width, int desktop_width, int desktop_height);

// A window point as the mouse driver reports it: x across mouse_width, y across mouse_rows, both
// clamped to the screen.
struct MousePoint {
  int x = 0;
  int y = 0;
  bool operator==(const MousePoint&) const = default;
};
MousePoint WindowToMouse(const ShownRect& shown, int window_x, int window_y, int mouse_width, int mouse_rows);
// The window point at which the host's pointer shows a mouse driver position: the inverse of
// WindowToMouse (for a picture at least as large as the driver's coordinates).
MousePoint MouseToWindow(const ShownRect& shown, int mouse_x, int mouse_y, int mouse_width, int mouse_rows);

}  // namespace talven::platform
