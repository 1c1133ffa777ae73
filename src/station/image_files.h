#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "station/indexed_image.h"

namespace talven::station {

enum class ImageFormat { kPng, kJpeg };

// "png" or "jpg" (also "jpeg"); empty for anything else.
std::optional<ImageFormat> ParseImageFormat(std::string_view name);
// ".png" or ".jpg".
std::string_view FileExtension(ImageFormat format);

inline constexpr int kDefaultJpegQuality = 85;

// The file's bytes: a PNG with the picture's palette (8 bits a pixel), or a JPEG of the given quality
// (1 to 100) through libjpeg-turbo. Empty when the library could not encode it.
std::vector<uint8_t> EncodeImage(const IndexedImage& image, ImageFormat format, int jpeg_quality);
std::vector<uint8_t> EncodePalettePng(const IndexedImage& image);
std::vector<uint8_t> EncodeJpeg(const IndexedImage& image, int quality);

}  // namespace talven::station
