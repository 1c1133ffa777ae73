#include "display/surface/text_fonts.h"

#include <cmath>

#include "fonts/embedded_fonts.h"

namespace talven::display {

namespace {

constexpr int kNaturalSize = 4;
constexpr int kTriplexFont = 1;
constexpr int kSmallFont = 2;
// Capital heights at the natural size: triplex at size 6 about 36 pixels. The small font is made for
// the time labels, five characters in a strip 31 pixels wide and nine rows tall written one row above
// the strip, and seven characters in 41 pixels: its capitals are 6 pixels tall at size 4, and its text
// keeps one row free above the capitals.
constexpr double kTriplexCapHeightPx = 24.0;
constexpr double kSmallCapHeightPx = 6.0;
constexpr double kTriplexSpaceAbovePx = 0.0;
constexpr double kSmallSpaceAbovePx = 1.0;

const fonts::StrokeFont& FontOf(int font) {
  return font == kTriplexFont ? fonts::kTriplexStroke : fonts::kSmallStroke;
}

// Characters the stroke fonts lack are laid out as spaces.
const fonts::StrokeGlyph& GlyphOf(const fonts::StrokeFont& font, char character) {
  const int index = static_cast<unsigned char>(character) - font.first_character;
  return font.glyphs[index >= 0 && index < font.glyph_count ? index : 0];
}

int Round(double value) { return static_cast<int>(std::lrint(value)); }

}  // namespace

std::span<const uint8_t, kBitmapGlyphSize> Glyph8x8(uint8_t character) {
  static_assert(sizeof(character) == 1);
  return std::span<const uint8_t, kBitmapGlyphSize>(
      fonts::kConsole8x8.rows + ptrdiff_t{character} * kBitmapGlyphSize, kBitmapGlyphSize);
}

bool StrokeLayout::Known(int font) { return font == kTriplexFont || font == kSmallFont; }

StrokeLayout::StrokeLayout(int font, int size) : font_(font) {
  const fonts::StrokeFont& data = FontOf(font);
  const double cap_height_px = font == kTriplexFont ? kTriplexCapHeightPx : kSmallCapHeightPx;
  pixels_per_unit_ = cap_height_px * size / (kNaturalSize * (data.baseline - data.cap_top));
  const double space_above_px = font == kTriplexFont ? kTriplexSpaceAbovePx : kSmallSpaceAbovePx;
  space_above_ = Round(space_above_px * size / kNaturalSize);
}

int StrokeLayout::CapHeight() const {
  const fonts::StrokeFont& data = FontOf(font_);
  return Round((data.baseline - data.cap_top) * pixels_per_unit_);
}

int StrokeLayout::Width(std::string_view text) const {
  const fonts::StrokeFont& data = FontOf(font_);
  int units = 0;
  for (char character : text) {
    const fonts::StrokeGlyph& glyph = GlyphOf(data, character);
    units += glyph.right - glyph.left;
  }
  return Round(units * pixels_per_unit_);
}

int StrokeLayout::Strokes(int x, int y, std::string_view text, const SegmentSink& segment) const {
  const fonts::StrokeFont& data = FontOf(font_);
  int pen_units = 0;  // the glyph's left edge, in font units from the text's left edge
  for (char character : text) {
    const fonts::StrokeGlyph& glyph = GlyphOf(data, character);
    bool pen_down = false;
    int last_x = 0;
    int last_y = 0;
    for (int i = 0; i < glyph.point_count; ++i) {
      const fonts::StrokePoint& point = data.points[glyph.first_point + i];
      if (point.x == fonts::kPenUp) {
        pen_down = false;
        continue;
      }
      const int point_x = x + Round((pen_units + point.x - glyph.left) * pixels_per_unit_);
      const int point_y = y + space_above_ + Round((point.y - data.cap_top) * pixels_per_unit_);
      if (pen_down) segment(last_x, last_y, point_x, point_y);
      pen_down = true;
      last_x = point_x;
      last_y = point_y;
    }
    pen_units += glyph.right - glyph.left;
  }
  return Round(pen_units * pixels_per_unit_);
}

}  // namespace talven::display
