/*
 * Paints rectangles and bitmap text into a picture pixel by pixel through Set, so whatever falls
 * outside the picture is clipped.
 */
#include "station/indexed_image.h"

#include "fonts/embedded_fonts.h"

namespace talven::station {

void IndexedImage::FillRect(int x, int y, int rect_width, int rect_height, uint8_t colour) {
  for (int row = y; row < y + rect_height; ++row) {
    for (int column = x; column < x + rect_width; ++column) Set(column, row, colour);
  }
}

void DrawText(IndexedImage& image, int x, int y, std::string_view text, uint8_t colour, bool large) {
  const fonts::BitmapFont& font = large ? fonts::kConsole8x16 : fonts::kConsole8x8;
  for (const char character : text) {
    auto code = static_cast<unsigned char>(character);
    if (code < 32 || code > 126) code = '?';
    // Glyphs follow one another from code 0, a byte a row: in a font 16 high, 'A' (65) starts at
    // byte 1040. Bit 0x80 is the leftmost pixel; clear bits leave the background as it was.
    const uint8_t* glyph = font.rows + static_cast<ptrdiff_t>(code) * font.height;
    for (int row = 0; row < font.height; ++row) {
      for (int bit = 0; bit < font.width; ++bit) {
        if ((glyph[row] & (0x80U >> static_cast<unsigned>(bit))) != 0) image.Set(x + bit, y + row, colour);
      }
    }
    x += font.width;
  }
}

}  // namespace talven::station
