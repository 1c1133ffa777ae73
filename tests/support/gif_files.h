#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace talven::testing {

// A picture as colour indices, row-major.
struct IndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

// How giflib writes a test picture.
struct GifLayout {
  int bits = 4;  // bits per pixel of the colour table(s) and the code size
  bool interlaced = false;
  bool global_table = true;
  bool local_table = false;
  int image_left = 0;  // written into the image descriptor
  int image_top = 0;
};

// Encodes with giflib (a GIF87a file, as no extension is written).
std::vector<uint8_t> EncodeWithGiflib(const IndexedPicture& picture, const GifLayout& layout);
// Decodes with giflib's DGifSlurp: the first image's pixels, or an empty picture on an error.
IndexedPicture DecodeWithGiflib(const std::vector<uint8_t>& file);

// Test pictures.
IndexedPicture OneColourPicture(int width, int height, uint8_t colour);
IndexedPicture RandomPicture(int width, int height, int bits, uint32_t seed);
// Bands of colours 0..15 that change slowly down the rows, like a waterfall of spectra.
IndexedPicture WaterfallPicture(int width, int height, uint32_t seed);

}  // namespace talven::testing
