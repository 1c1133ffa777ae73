#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "display/surface/surface.h"

namespace talven::pointer {

// The arrow drawn when no mouse driver answers: screen and pointer masks combined onto the surface
// through three images (what lay under it, the mask in AND mode, the body in OR mode). The images are
// built once and reused; while the arrow's box touches a screen edge they are rebuilt, clipped, on
// every draw.
class SoftwareArrow {
 public:
  static constexpr int kSide = 16;
  struct Shape {
    std::array<uint16_t, kSide> screen_mask;   // bit 15 leftmost; 0 turns the pixel black
    std::array<uint16_t, kSide> pointer_mask;  // 1 paints the pixel in PointerColour
    int16_t hot_x;
    int16_t hot_y;
  };
  // A white arrow with a black outline; its tip lies one pixel right of and below the pointer.
  static constexpr Shape ArrowShape = {{0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF, 0x00FF, 0x007F,
                                        0x003F, 0x001F, 0x01FF, 0x10FF, 0x30FF, 0xF87F, 0xF87F, 0xFC7F},
                                       {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00,
                                        0x7F80, 0x7C00, 0x6C00, 0x4600, 0x0600, 0x0300, 0x0300, 0x0000},
                                       -1,
                                       -1};
  static constexpr int16_t kPointerColour = -1;  // all bits set: colour 15

  explicit SoftwareArrow(display::Surface& surface) : surface_(surface) {}

  // Draws the arrow for a pointer at pixel (x, y) on the draw page; the caller erases the old one first.
  void Draw(int x, int y);
  // Puts back what lay under the arrow, if the images exist.
  void Erase();
  // Erases, then frees the images; the next draw builds them again.
  void ReleaseImages();

  // PointerReset's part: the flag a box at an edge set is dropped, so the next draw strictly inside
  // takes the fast path with whatever images exist.
  void ClearRebuildImages() { rebuild_images_ = false; }

  bool ImagesExist() const { return !save_under_.empty(); }
  const std::vector<uint8_t>& SaveUnder() const { return save_under_; }
  const std::vector<uint8_t>& AndImage() const { return and_image_; }
  const std::vector<uint8_t>& OrImage() const { return or_image_; }
  uint16_t ImageBytes() const { return image_bytes_; }
  // Set while the arrow's box touches or crosses a screen edge: every draw rebuilds the images.
  bool RebuildImages() const { return rebuild_images_; }
  // The corner where the images were last put: the box's, clipped to the screen.
  int16_t DrawX() const { return draw_x_; }
  int16_t DrawY() const { return draw_y_; }

 private:
  void DrawFast(int left, int top);
  void Rebuild(int left, int top);
  // Paints rows first_row..last_row, columns first_column..last_column of one mask at the box's corner.
  void PaintMask(const std::array<uint16_t, kSide>& mask, int left, int top, int first_row, int last_row,
                 int first_column, int last_column, int set_colour);

  display::Surface& surface_;
  std::vector<uint8_t> save_under_;
  std::vector<uint8_t> and_image_;
  std::vector<uint8_t> or_image_;
  uint16_t image_bytes_ = 0;
  bool rebuild_images_ = false;
  int16_t draw_x_ = 0;
  int16_t draw_y_ = 0;
};

}  // namespace talven::pointer
