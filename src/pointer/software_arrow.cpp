/*
 * Draws a masked arrow on the graphics surface and puts the background back on erase. Draw takes
 * the fast path when full-size images exist and the box fits the screen; otherwise Rebuild makes
 * images clipped to the visible part. Both paths save the background first and record the corner
 * in draw_x_ and draw_y_, which Erase relies on. The caller must erase one arrow before drawing
 * the next, as there is one save buffer.
 */
#include "pointer/software_arrow.h"

#include <algorithm>
#include <cstdlib>

namespace talven::pointer {

namespace {

constexpr int kLastCell = SoftwareArrow::kSide - 1;
constexpr uint16_t kLeftmostBit = 0x8000;

// The arrow is placed in screen coordinates, whatever window the program has in force; the window and
// the current point are put back afterwards.
class ScreenCoordinates {
 public:
  // The window and the point are read in the initialisers, before the body replaces the window.
  explicit ScreenCoordinates(display::Surface& surface)
      : surface_(surface),
        window_(surface.CurrentDrawingWindow()),
        point_x_(surface.CurrentX()),
        point_y_(surface.CurrentY()) {
    surface_.SetDrawingWindow(0, 0, surface_.LargestX(), surface_.LargestY(), true);
  }
  // A copy would put the window and point back a second time, at the end of its own life.
  ScreenCoordinates(const ScreenCoordinates&) = delete;
  ScreenCoordinates& operator=(const ScreenCoordinates&) = delete;
  ~ScreenCoordinates() {
    surface_.SetDrawingWindow(window_.x1, window_.y1, window_.x2, window_.y2, window_.clip);
    surface_.SetCurrentPoint(point_x_, point_y_);
  }

 private:
  display::Surface& surface_;
  display::Surface::DrawingWindow window_;
  int point_x_;
  int point_y_;
};

}  // namespace

void SoftwareArrow::Draw(int x, int y) {
  ScreenCoordinates screen(surface_);
  // The hot spot, not the box's corner, lands on (x, y).
  const int left = x - ArrowShape.hot_x;
  const int top = y - ArrowShape.hot_y;
  const int right = left + kLastCell;
  const int bottom = top + kLastCell;
  // Images cut at an edge do not fit a whole box, so the flag stays set until Rebuild has made a
  // set strictly inside the screen.
  if (left < 0 || right > surface_.LargestX() || top < 0 || bottom > surface_.LargestY()) {
    rebuild_images_ = true;
  }
  if (image_bytes_ == 0 || rebuild_images_) {
    Rebuild(left, top);
  } else {
    DrawFast(left, top);
  }
}

void SoftwareArrow::DrawFast(int left, int top) {
  surface_.ReadImage(left, top, left + kLastCell, top + kLastCell, save_under_);
  // Where the AND image holds the highest colour the background survives, and where it holds 0 the
  // pixel is blacked out for the OR image to colour. With 15 as highest colour, 5 & 15 | 0 stays
  // 5.
  surface_.WriteImage(left, top, and_image_, display::Surface::kImageAnd);
  surface_.WriteImage(left, top, or_image_, display::Surface::kImageOr);
  draw_x_ = static_cast<int16_t>(left);
  draw_y_ = static_cast<int16_t>(top);
}

void SoftwareArrow::Rebuild(int left, int top) {
  const int right = left + kLastCell;
  const int bottom = top + kLastCell;
  const int max_x = surface_.LargestX();
  const int max_y = surface_.LargestY();
  // Only a box strictly inside the screen ends the rebuilding; one that touches an edge keeps it.
  if (left > 0 && right < max_x && top > 0 && bottom < max_y) rebuild_images_ = false;
  // A size of 0 marks missing buffers. They are made for the full box, so a clipped one fits too.
  if (image_bytes_ == 0) {
    image_bytes_ = static_cast<uint16_t>(display::Surface::ImageBufferSize(0, 0, kLastCell, kLastCell));
    save_under_.assign(image_bytes_, 0);
    and_image_.assign(image_bytes_, 0);
    or_image_.assign(image_bytes_, 0);
  }
  const int clipped_left = std::clamp(left, 0, max_x);
  const int clipped_right = std::clamp(right, 0, max_x);
  const int clipped_top = std::clamp(top, 0, max_y);
  const int clipped_bottom = std::clamp(bottom, 0, max_y);
  // Finds which mask cells are visible. With left at -3, clipped_left is 0 and first_column is 3;
  // with right 3 past max_x, last_column is kLastCell - 3.
  const int first_row = std::abs(clipped_top - top);
  const int last_row = kLastCell - std::abs(clipped_bottom - bottom);
  const int first_column = std::abs(clipped_left - left);
  const int last_column = kLastCell - std::abs(clipped_right - right);

  // The masks are painted onto the screen and read back as images, then the screen is put back.
  surface_.ReadImage(clipped_left, clipped_top, clipped_right, clipped_bottom, save_under_);
  PaintMask(ArrowShape.screen_mask, left, top, first_row, last_row, first_column, last_column,
            surface_.HighestColour());
  surface_.ReadImage(clipped_left, clipped_top, clipped_right, clipped_bottom, and_image_);
  // PaintMask also writes the clear bits, as 0, so nothing of the first mask is left in this
  // image.
  PaintMask(ArrowShape.pointer_mask, left, top, first_row, last_row, first_column, last_column,
            kPointerColour);
  surface_.ReadImage(clipped_left, clipped_top, clipped_right, clipped_bottom, or_image_);

  // The background must return before the AND and OR, which would otherwise combine with the mask
  // still on the screen.
  surface_.WriteImage(clipped_left, clipped_top, save_under_, display::Surface::kImageCopy);
  surface_.WriteImage(clipped_left, clipped_top, and_image_, display::Surface::kImageAnd);
  surface_.WriteImage(clipped_left, clipped_top, or_image_, display::Surface::kImageOr);
  // The clipped corner is where save_under_ was read, so Erase must write it there.
  draw_x_ = static_cast<int16_t>(clipped_left);
  draw_y_ = static_cast<int16_t>(clipped_top);
}

void SoftwareArrow::PaintMask(const std::array<uint16_t, kSide>& mask, int left, int top, int first_row,
                              int last_row, int first_column, int last_column, int set_colour) {
  for (int row = first_row; row <= last_row; ++row) {
    for (int column = first_column; column <= last_column; ++column) {
      // The top bit is column 0, so column 3 tests 0x1000.
      const bool set = (mask[static_cast<size_t>(row)] & (kLeftmostBit >> column)) != 0;
      surface_.SetPixel(left + column, top + row, set ? set_colour : 0);
    }
  }
}

void SoftwareArrow::Erase() {
  if (!ImagesExist()) return;
  ScreenCoordinates screen(surface_);
  // Overwrites whatever was drawn in the box since the arrow appeared, so erase before drawing
  // there.
  surface_.WriteImage(draw_x_, draw_y_, save_under_, display::Surface::kImageCopy);
}

void SoftwareArrow::ReleaseImages() {
  // Comes first because save_under_ holds the only copy of the background.
  Erase();
  save_under_.clear();
  save_under_.shrink_to_fit();
  and_image_.clear();
  and_image_.shrink_to_fit();
  or_image_.clear();
  or_image_.shrink_to_fit();
  // Sends the next Draw through Rebuild, which allocates the buffers again.
  image_bytes_ = 0;
}

}  // namespace talven::pointer
