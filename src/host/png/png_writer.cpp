/*
 * Unpacks 0xRRGGBB pixels into three bytes each and has libpng's simplified API write them out. An
 * image whose size and pixel count disagree is refused before the file is touched.
 */
#include "host/png/png_writer.h"

#include <png.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace talven::platform {

namespace {
constexpr int kChannels = 3;
constexpr int kRedShift = 16;
constexpr int kGreenShift = 8;
constexpr uint32_t kByteMask = 0xFF;
}  // namespace

bool WritePng(const RgbImage& image, const std::string& path) {
  // Both sides are widened before multiplying, so the product does not overflow int. A match also
  // means libpng reads no further than the buffer built below.
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) {
    return false;
  }
  std::vector<uint8_t> bytes(image.pixels.size() * kChannels);
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const uint32_t rgb = image.pixels[i];
    bytes[i * kChannels] = static_cast<uint8_t>((rgb >> kRedShift) & kByteMask);
    bytes[i * kChannels + 1] = static_cast<uint8_t>((rgb >> kGreenShift) & kByteMask);
    bytes[i * kChannels + 2] = static_cast<uint8_t>(rgb & kByteMask);
  }
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  // Row stride 0 means tightly packed rows, as the loop laid them out.
  const int written = png_image_write_to_file(&png, path.c_str(), 0, bytes.data(), 0, nullptr);
  png_image_free(&png);
  return written != 0;
}

}  // namespace talven::platform
