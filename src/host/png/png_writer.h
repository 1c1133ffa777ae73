#pragma once
#include <string>

#include "platform/video/frame_render.h"

namespace talven::platform {

// Writes the image as an 8-bit RGB PNG. Returns false when the file cannot be written.
bool WritePng(const RgbImage& image, const std::string& path);

}  // namespace talven::platform
