/*
 * Turns video memory into pictures without changing it or caching anything. RenderVisible chooses
 * by mode: graphics pages go through kStandardPalette pixel by pixel, while text cells are
 * expanded from the console font, one font byte per glyph line. RenderPageRow is the piecemeal
 * route, writing into the caller's buffer.
 */
#include "platform/video/frame_render.h"

#include <cstddef>

#include "fonts/embedded_fonts.h"

namespace talven::platform {

namespace {
constexpr int kCellWidth = 8;
constexpr uint8_t kLeftmostBit = 0x80;
constexpr int kNibble = 4;
constexpr uint8_t kNibbleMask = 0x0F;
}  // namespace

RgbImage RenderPage(const Video& video, int page) {
  RgbImage image;
  if (video.CurrentMode() != Video::Mode::kGraphics || page < 0 || page >= video.PageCount()) return image;
  image.width = Video::kGraphicsWidth;
  image.height = video.Height();
  const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
  image.pixels.resize(count);
  const uint8_t* colours = video.PagePixels(page);
  // The mask keeps the index inside the 16 palette entries: a stored 0x1F shows as colour 15.
  for (size_t i = 0; i < count; ++i) image.pixels[i] = kStandardPalette[colours[i] & kNibbleMask];
  return image;
}

// Nothing is checked here, unlike in RenderPage: the page and row must exist. Row 2 starts 1280
// bytes into the page.
void RenderPageRow(const Video& video, int page, int row, uint32_t* out) {
  const uint8_t* colours = video.PagePixels(page) + ptrdiff_t{row} * Video::kGraphicsWidth;
  for (int x = 0; x < Video::kGraphicsWidth; ++x) out[x] = kStandardPalette[colours[x] & kNibbleMask];
}

RgbImage RenderTextScreen(const Video& video) {
  const fonts::BitmapFont& font = fonts::kConsole8x16;
  RgbImage image;
  image.width = Video::kTextColumns * kCellWidth;
  image.height = Video::kTextRows * font.height;
  image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
  for (int row = 0; row < Video::kTextRows; ++row) {
    for (int column = 0; column < Video::kTextColumns; ++column) {
      const Video::TextCell& cell = video.CellAt(column, row);
      const uint32_t foreground = kStandardPalette[cell.attribute & kNibbleMask];
      // Attribute 0x1E gives foreground 14 and background 1.
      const uint32_t background = kStandardPalette[(cell.attribute >> kNibble) & kNibbleMask];
      const uint8_t* glyph = font.rows + ptrdiff_t{cell.character} * font.height;
      for (int line = 0; line < font.height; ++line) {
        uint32_t* out = image.pixels.data() + ptrdiff_t{row * font.height + line} * image.width +
                        ptrdiff_t{column} * kCellWidth;
        for (int bit = 0; bit < kCellWidth; ++bit) {
          out[bit] = (glyph[line] & (kLeftmostBit >> bit)) ? foreground : background;
        }
      }
    }
  }
  return image;
}

RgbImage RenderVisible(const Video& video) {
  if (video.CurrentMode() == Video::Mode::kGraphics) return RenderPage(video, video.VisiblePage());
  return RenderTextScreen(video);
}

}  // namespace talven::platform
