/*
 * Draws text in the draw colour, as scaled 8x8 bitmap glyphs or as stroked lines, depending on the
 * font SetTextFont last accepted. WriteText and WriteTextAt add the window's origin to their
 * coordinates and hand over to DrawText. Both of its paths cut at the clip rectangle and return
 * the text's width in pixels.
 */
#include "display/surface/surface.h"
#include "display/surface/text_fonts.h"

namespace talven::display {

namespace {
constexpr int kSmallestFontSize = 1;
constexpr int kLargestFontSize = 10;
}  // namespace

// A rejected call sets the error status and leaves the previous font and size in force.
void Surface::SetTextFont(int font, int direction, int size) {
  status_ = kStatusOk;
  const bool known = font == kFont8x8 || StrokeLayout::Known(font);
  if (!known || direction != kDirectionHorizontal || size < kSmallestFontSize || size > kLargestFontSize) {
    status_ = kStatusError;
    return;
  }
  font_ = font;
  font_size_ = size;
}

int Surface::TextWidth(std::string_view text) const {
  if (font_ == kFont8x8) return static_cast<int>(text.size()) * kBitmapGlyphSize * font_size_;
  return StrokeLayout(font_, font_size_).Width(text);
}

void Surface::WriteText(std::string_view text) {
  if (!Drawable()) return;
  const int width =
      DrawText(ClampCoordinate(current_x_) + window_.left, ClampCoordinate(current_y_) + window_.top, text);
  // Only the column moves on, by the full width even where the text was clipped.
  current_x_ += width;
}

void Surface::WriteTextAt(int x, int y, std::string_view text) {
  if (!Drawable()) return;
  DrawText(ClampCoordinate(x) + window_.left, ClampCoordinate(y) + window_.top, text);
}

int Surface::DrawText(int x, int y, std::string_view text) {
  const int width = font_ == kFont8x8 ? DrawBitmapText(x, y, text) : DrawStrokeText(x, y, text);
  // DrawBitmapText writes pixels without reporting them, so the change is marked here.
  video_.MarkChanged();
  return width;
}

// Glyph pixels only, cut pixel by pixel at the clip rectangle; each glyph pixel becomes a square of
// size x size pixels.
int Surface::DrawBitmapText(int x, int y, std::string_view text) {
  uint8_t* pixels = DrawPixels();
  const uint8_t colour = draw_colour_;
  const int cell = kBitmapGlyphSize * font_size_;
  int left = x;
  for (char character : text) {
    // left + cell is the first column past the glyph, hence the strict comparison: with clip_.left
    // at 0, a size 1 glyph at -8 ends at column -1 and is skipped.
    const bool visible =
        left <= clip_.right && left + cell > clip_.left && y <= clip_.bottom && y + cell > clip_.top;
    if (visible) {
      const auto glyph = Glyph8x8(static_cast<uint8_t>(character));
      for (int row = 0; row < kBitmapGlyphSize; ++row) {
        const uint8_t bits = glyph[static_cast<size_t>(row)];
        if (bits == 0) continue;
        for (int column = 0; column < kBitmapGlyphSize; ++column) {
          if ((bits & (0x80 >> column)) == 0) continue;
          for (int dy = 0; dy < font_size_; ++dy) {
            for (int dx = 0; dx < font_size_; ++dx) {
              const int px = left + column * font_size_ + dx;
              const int py = y + row * font_size_ + dy;
              if (clip_.Contains(px, py)) pixels[Offset(px, py)] = colour;
            }
          }
        }
      }
    }
    // Skipped glyphs advance too, so later ones keep their place and the returned width doesn't
    // depend on clipping.
    left += cell;
  }
  return left - x;
}

int Surface::DrawStrokeText(int x, int y, std::string_view text) {
  return StrokeLayout(font_, font_size_).Strokes(x, y, text, [this](int x1, int y1, int x2, int y2) {
    PlotLine(x1, y1, x2, y2);
  });
}

}  // namespace talven::display
