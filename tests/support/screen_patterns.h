#pragma once
#include <cstdint>
#include <span>

namespace talven::testing {

// Screens to encode, as colour numbers row by row: what a saved screen may hold, from the easiest
// case for LZW to the hardest.
inline void FillOneColour(std::span<uint8_t> pixels, uint8_t colour) {
  for (uint8_t& pixel : pixels) pixel = colour;
}

// Fixed-seed pseudo-random colours 0 to 15: the string table fills again and again.
inline void FillRandom(std::span<uint8_t> pixels, uint32_t seed = 12345) {
  for (uint8_t& pixel : pixels) {
    seed = seed * 1664525U + 1013904223U;
    pixel = static_cast<uint8_t>(seed >> 28);
  }
}

// Like a waterfall: a few steady tones as vertical lines of high levels over low, slowly varying noise,
// with a darker top area.
inline void FillWaterfallLike(std::span<uint8_t> pixels, int width, uint32_t seed = 777) {
  const int height = static_cast<int>(pixels.size()) / width;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      seed = seed * 1664525U + 1013904223U;
      const uint32_t noise = seed >> 30;  // 0 to 3
      int level = static_cast<int>(noise < 3 ? 0 : 1 + ((seed >> 26) & 1));
      const int distance[] = {x - 133, x - 320, x - 321, x - 517 - (y / 40)};
      for (const int d : distance) {
        if (d >= -1 && d <= 1) level = 12 + (d == 0 ? 3 : 0) - static_cast<int>(noise & 1);
      }
      if (y < 60) level = (y % 10 == 0 || x % 80 == 0) ? 14 : 0;
      pixels[static_cast<std::size_t>(y) * width + x] = static_cast<uint8_t>(level);
    }
  }
}

}  // namespace talven::testing
