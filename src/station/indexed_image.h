#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "station/palettes.h"

namespace talven::station {

// A picture as colour numbers into its own palette (up to 256 colours), row by row from the top.
struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  std::vector<Rgb> palette;

  IndexedImage() = default;
  IndexedImage(int image_width, int image_height, uint8_t fill)
      : width(image_width),
        height(image_height),
        pixels(static_cast<size_t>(image_width) * static_cast<size_t>(image_height), fill) {}

  uint8_t At(int x, int y) const {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
  // Outside the picture: nothing.
  void Set(int x, int y, uint8_t colour) {
    if (x >= 0 && y >= 0 && x < width && y < height)
      pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = colour;
  }
  void FillRect(int x, int y, int rect_width, int rect_height, uint8_t colour);
};

// Text in the console font, 8 pixels a character; `large` takes the 8x16 font, else the 8x8 one.
// Characters outside ASCII show as '?'.
void DrawText(IndexedImage& image, int x, int y, std::string_view text, uint8_t colour, bool large);
inline constexpr int kCharWidth = 8;
inline constexpr int kSmallCharHeight = 8;
inline constexpr int kLargeCharHeight = 16;
inline int TextWidth(std::string_view text) { return static_cast<int>(text.size()) * kCharWidth; }

}  // namespace talven::station
