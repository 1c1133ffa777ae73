/*
 * Keeps the drawing state and turns window-relative coordinates into bytes of the current draw
 * page. Drawing calls first ask Drawable, which resets the status and stops them unless graphics
 * are showing; then they add the window's corner, clip, write and mark the video as changed.
 * OpenGraphics must come first, and both it and SetDisplayMode end in EnterMode, which puts the
 * drawing state back to its defaults.
 */
#include "display/surface/surface.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace talven::display {

namespace {
constexpr int kPages640x350 = 2;
constexpr int kPages640x480 = 1;
}  // namespace

Surface::Surface(platform::Video& video, platform::ProgramExit& program_exit, LineWriter write_line)
    : video_(video), program_exit_(program_exit), write_line_(std::move(write_line)) {}

int Surface::ModePages(int mode) { return mode == kMode640x480 ? kPages640x480 : kPages640x350; }

bool Surface::ReportNotInitialised() {
  // Exit procedures may draw again while the program ends; the line is written once.
  if (!ending_) {
    ending_ = true;
    status_ = kStatusNotInitialised;
    write_line_(kNotInitialisedMessage);
    program_exit_.End(1);
  }
  return false;
}

void Surface::OpenGraphics() {
  if (!video_.GraphicsAvailable()) {
    initialised_ = false;
    status_ = kStatusNotDetected;
    return;
  }
  initialised_ = true;
  EnterMode(video_.LargestGraphicsHeight() >= kHeight640x480 ? kMode640x480 : kMode640x350);
}

void Surface::SetDisplayMode(int mode) {
  if (!initialised_) {
    ReportNotInitialised();
    return;
  }
  // Unknown modes need their own test because ModeHeight gives them the 640x350 height. A refusal
  // leaves the current mode and picture as they were.
  const bool known = mode == kMode640x350 || mode == kMode640x480;
  if (!known || ModeHeight(mode) > video_.LargestGraphicsHeight()) {
    status_ = kStatusInvalidMode;
    return;
  }
  EnterMode(mode);
}

void Surface::EnterMode(int mode) {
  // Set before the window below, since ScreenRect takes its height from mode_.
  mode_ = mode;
  video_.SetGraphicsMode(ModeHeight(mode), ModePages(mode));
  graphics_shown_ = true;
  status_ = kStatusOk;
  draw_page_ = 0;
  window_ = ScreenRect();
  window_clips_ = true;
  clip_ = window_;
  draw_colour_ = kHighestColour;
  fill_pattern_ = kFillSolid;
  fill_colour_ = kHighestColour;
  font_ = kFont8x8;
  font_size_ = 1;
  SetCurrentPoint(0, 0);
}

// Leaves initialised_ alone, so later drawing calls do nothing and SetDisplayMode can bring
// graphics back. After CloseGraphics the same calls end the program instead.
void Surface::LeaveGraphicsMode() {
  status_ = kStatusOk;
  if (graphics_shown_) video_.SetTextMode();
  graphics_shown_ = false;
}

void Surface::CloseGraphics() {
  LeaveGraphicsMode();
  initialised_ = false;
}

void Surface::SetDrawingWindow(int x1, int y1, int x2, int y2, bool clip) {
  if (!Drawable()) return;
  // Both corners are inclusive screen coordinates. A refused window leaves the previous window,
  // clipping and current point in force.
  if (x1 < 0 || y1 < 0 || x2 > LargestX() || y2 > LargestY() || x1 > x2 || y1 > y2) {
    status_ = kStatusError;
    return;
  }
  window_ = Rect{x1, y1, x2, y2};
  window_clips_ = clip;
  clip_ = clip ? window_ : ScreenRect();
  SetCurrentPoint(0, 0);
}

void Surface::ClearScreen() {
  if (!Drawable()) return;
  FillRect(ScreenRect(), 0);
  SetCurrentPoint(0, 0);
}

void Surface::ClearDrawingWindow() {
  if (!Drawable()) return;
  // Clears the window even when clipping is off, and ignores the fill pattern and colour.
  FillRect(window_, 0);
  SetCurrentPoint(0, 0);
}

void Surface::SetDrawPage(int page) {
  if (!Drawable()) return;
  if (page < 0 || page >= ModePages(mode_)) {
    status_ = kStatusError;
    return;
  }
  draw_page_ = page;
}

void Surface::SetShowPage(int page) {
  if (!Drawable()) return;
  if (page < 0 || page >= ModePages(mode_)) {
    status_ = kStatusError;
    return;
  }
  video_.SetVisiblePage(page);
}

void Surface::SetPixel(int x, int y, int colour) {
  if (!Drawable()) return;
  const int screen_x = x + window_.left;
  const int screen_y = y + window_.top;
  if (!clip_.Contains(screen_x, screen_y)) return;
  DrawPixels()[Offset(screen_x, screen_y)] = ColourOf(colour);
  video_.MarkChanged();
}

void Surface::SetFill(int pattern, int colour) {
  status_ = kStatusOk;
  // A refused pattern leaves the earlier pattern and colour together.
  if (pattern != kFillEmpty && pattern != kFillSolid) {
    status_ = kStatusError;
    return;
  }
  fill_pattern_ = pattern;
  fill_colour_ = ColourOf(colour);
}

void Surface::FillBox(int x1, int y1, int x2, int y2) {
  if (!Drawable()) return;
  // Clamped before the window's corner is added, so the sum cannot overflow an int.
  x1 = ClampCoordinate(x1) + window_.left;
  x2 = ClampCoordinate(x2) + window_.left;
  y1 = ClampCoordinate(y1) + window_.top;
  y2 = ClampCoordinate(y2) + window_.top;
  const Rect box{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  // A box outside the clip area comes out inverted, which FillRect skips: columns 60 to 70 against
  // a clip of 0 to 51 give left 60, right 51.
  const Rect clipped{std::max(box.left, clip_.left), std::max(box.top, clip_.top),
                     std::min(box.right, clip_.right), std::min(box.bottom, clip_.bottom)};
  FillRect(clipped, fill_pattern_ == kFillSolid ? fill_colour_ : uint8_t{0});
}

// Takes screen coordinates and does no clipping, so a non-empty rectangle must lie within the
// screen. Edges are inclusive: columns 0 to 51 fill 52 bytes per row.
void Surface::FillRect(const Rect& rect, uint8_t colour) {
  if (rect.left > rect.right || rect.top > rect.bottom) return;
  uint8_t* pixels = DrawPixels();
  const auto width = static_cast<size_t>(rect.right - rect.left) + 1;
  for (int y = rect.top; y <= rect.bottom; ++y) {
    std::memset(pixels + Offset(rect.left, y), colour, width);
  }
  video_.MarkChanged();
}

}  // namespace talven::display
