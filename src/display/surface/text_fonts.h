#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace talven::display {

inline constexpr int kBitmapGlyphSize = 8;  // the 8x8 font: 8 pixels a character at size 1

// The 8x8 glyph of a character code: 8 rows, bit 7 the leftmost pixel.
std::span<const uint8_t, kBitmapGlyphSize> Glyph8x8(uint8_t character);

// The stroked fonts, laid out in pixels. A font's size scales it linearly; size 4 is its natural
// size, at which the capitals of the triplex font are 24 pixels tall and those of the small font 6,
// one row below the text's top.
class StrokeLayout {
 public:
  using SegmentSink = std::function<void(int x1, int y1, int x2, int y2)>;

  // font is 1 (triplex) or 2 (small); size 1 to 10.
  StrokeLayout(int font, int size);

  // Pixels from the text's left edge to the end of its last character's advance.
  int Width(std::string_view text) const;
  // Height of the capitals in pixels.
  int CapHeight() const;
  // Every stroke of the text with its top-left at (x, y): the capitals' top on row y, or below it by
  // the font's space above its capitals. Returns Width.
  int Strokes(int x, int y, std::string_view text, const SegmentSink& segment) const;

  static bool Known(int font);

 private:
  double pixels_per_unit_;
  int space_above_ = 0;  // pixels between the text's top and its capitals
  int font_;
};

}  // namespace talven::display
