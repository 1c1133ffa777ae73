#include "display/area_selection.h"

#include <cstdlib>

namespace talven::display {

namespace {

std::vector<uint8_t> ReadStrip(Surface& surface, int x1, int y1, int x2, int y2) {
  std::vector<uint8_t> image(Surface::ImageBufferSize(x1, y1, x2, y2));
  surface.ReadImage(x1, y1, x2, y2, image);
  return image;
}

}  // namespace

bool AreaSelection::SelectArea() {
  // Without a driver no press is ever latched, so the first wait could never end: say so and leave.
  if (!pointer_.PointerPresent()) {
    alerts_.Beep();
    return false;
  }
  pointer_.ShowPointer();
  pointer_.ConsumePress();
  corner_x_ = 0;
  corner_y_ = 0;
  outline_drawn_ = false;
  pointer_.SetPointerWindow(0, kWindowTop, kWindowRight, kWindowBottom);
  pointer_.ShowPointer();
  DragRectangle();
  surface_.SetDrawColour(kOutlineColour);
  FlushKeyboard();
  pointer_.SetPointerWindow(0, 0, kWindowRight,
                            layout_.HiResMode() ? kHiResScreenBottom : kNormalScreenBottom);
  return true;
}

void AreaSelection::PollPointer() {
  machine_.WaitForInput();
  pointer_.PollPointer();
}

void AreaSelection::PollInWindow() {
  PollPointer();
  window_y_ = static_cast<int16_t>(pointer_.PointerY() - kWindowTop);
}

// Strictly right of and below the anchor. An anchor on the window's right or bottom edge has nothing
// beyond it, so there the pointer back on that same edge counts as beyond: the frozen rectangle must be
// able to thaw, and its corner must never lie left of or above the anchor, where the saved edges would
// be put back in the wrong place.
bool AreaSelection::BeyondAnchor() const {
  constexpr int kWindowLastRow = kWindowBottom - kWindowTop;
  const bool right =
      pointer_.PointerX() > anchor_x_ || (anchor_x_ == kWindowRight && pointer_.PointerX() == kWindowRight);
  const bool below = window_y_ > anchor_y_ || (anchor_y_ == kWindowLastRow && window_y_ == kWindowLastRow);
  return right && below;
}

void AreaSelection::DragRectangle() {
  do {
    PollPointer();
  } while (!pointer_.PointerPressed());
  pointer_.ConsumePress();
  anchor_x_ = static_cast<uint16_t>(pointer_.PointerX());
  anchor_y_ = static_cast<uint16_t>(pointer_.PointerY() - kWindowTop);
  surface_.SetDrawingWindow(0, kWindowTop, kWindowRight, kWindowBottom, true);
  do {
    PollInWindow();
    const int x = pointer_.PointerX();
    const int y = window_y_;
    if (x == corner_x_ && y == corner_y_) continue;
    const int32_t area = std::abs(anchor_y_ - y) * std::abs(anchor_x_ - x);
    if (area >= kAreaLimit) continue;
    if (x < anchor_x_ || y < anchor_y_) {
      do {
        PollInWindow();
      } while (!BeyondAnchor());
    }
    pointer_.HidePointer();
    if (outline_drawn_) RestoreEdges(anchor_x_, anchor_y_, corner_x_, corner_y_);
    corner_x_ = static_cast<uint16_t>(pointer_.PointerX());
    corner_y_ = static_cast<uint16_t>(window_y_);
    SaveEdges(anchor_x_, anchor_y_, corner_x_, corner_y_);
    DrawOutline(anchor_x_, anchor_y_, corner_x_, corner_y_);
    pointer_.ShowPointer();
    outline_drawn_ = true;
  } while (pointer_.PointerButtons() != 0);
  while (!pointer_.PointerPressed()) PollPointer();
  pointer_.HidePointer();
  if (outline_drawn_) RestoreEdges(anchor_x_, anchor_y_, corner_x_, corner_y_);
  pointer_.ShowPointer();
  pointer_.ConsumePress();
  outline_drawn_ = false;
  // The waterfall's window stays in force, whatever window F2 found: from the menu that was the top
  // area's, and a band copy later in the same frame works relative to the window in force. In 640x480
  // the window reaches the screen's bottom again, so the rows below the selection's reach still draw.
  layout_.SetWaterfallViewport();
}

void AreaSelection::SaveEdges(int x1, int y1, int x2, int y2) {
  left_edge_ = ReadStrip(surface_, x1, y1, x1, y2);
  top_edge_ = ReadStrip(surface_, x1, y1, x2, y1);
  right_edge_ = ReadStrip(surface_, x2, y1, x2, y2);
  bottom_edge_ = ReadStrip(surface_, x1, y2, x2, y2);
}

void AreaSelection::RestoreEdges(int x1, int y1, int x2, int y2) {
  surface_.WriteImage(x1, y1, left_edge_, Surface::kImageCopy);
  surface_.WriteImage(x1, y1, top_edge_, Surface::kImageCopy);
  surface_.WriteImage(x2, y1, right_edge_, Surface::kImageCopy);
  surface_.WriteImage(x1, y2, bottom_edge_, Surface::kImageCopy);
  left_edge_.clear();
  top_edge_.clear();
  right_edge_.clear();
  bottom_edge_.clear();
}

void AreaSelection::DrawOutline(int x1, int y1, int x2, int y2) {
  surface_.DrawLine(x1, y1, x1, y2);
  surface_.DrawLine(x1, y1, x2, y1);
  surface_.DrawLine(x2, y1, x2, y2);
  surface_.DrawLine(x1, y2, x2, y2);
}

void AreaSelection::FlushKeyboard() {
  platform::Keyboard& keys = machine_.Keys();
  while (keys.KeyPressed()) keys.ReadKey();
}

}  // namespace talven::display
