#include "grabber/grab_picture.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "display/surface/date_stamp.h"
#include "platform/video/frame_render.h"

namespace talven::grabber {

namespace {

constexpr int kColours = 16;
constexpr int kChannels = 3;
constexpr int kRedShift = 16;
constexpr int kGreenShift = 8;
constexpr uint32_t kByteMask = 0xFF;
constexpr int kHeight640x480 = platform::Video::kHeight640x480;

std::array<uint8_t, kColours * kChannels> PaletteBytes() {
  std::array<uint8_t, kColours * kChannels> bytes{};
  for (size_t i = 0; i < kColours; ++i) {
    const uint32_t rgb = platform::kStandardPalette[i];
    bytes[i * kChannels] = static_cast<uint8_t>((rgb >> kRedShift) & kByteMask);
    bytes[i * kChannels + 1] = static_cast<uint8_t>((rgb >> kGreenShift) & kByteMask);
    bytes[i * kChannels + 2] = static_cast<uint8_t>(rgb & kByteMask);
  }
  return bytes;
}

// The text screen's colours, which are the display's 16, as colour numbers.
std::vector<uint8_t> ColourNumbers(const platform::RgbImage& image) {
  std::vector<uint8_t> colours(image.pixels.size());
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const auto* found =
        std::find(platform::kStandardPalette.begin(), platform::kStandardPalette.end(), image.pixels[i]);
    colours[i] = static_cast<uint8_t>(found - platform::kStandardPalette.begin());
  }
  return colours;
}

}  // namespace

GrabPicture::GrabPicture(platform::ProgramExit& program_exit)
    : surface_(copy_, program_exit, [](std::string_view) {}) {}

void GrabPicture::StampedCopy(const platform::Video& screen, std::string_view stamp) {
  const int mode =
      screen.Height() == kHeight640x480 ? display::Surface::kMode640x480 : display::Surface::kMode640x350;
  if (copy_.CurrentMode() != platform::Video::Mode::kGraphics) surface_.OpenGraphics();
  if (surface_.GetDisplayMode() != mode || copy_.Height() != screen.Height()) surface_.SetDisplayMode(mode);
  surface_.SetDrawPage(0);
  width_ = platform::Video::kGraphicsWidth;
  height_ = screen.Height();
  const size_t count = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  std::copy_n(screen.PagePixels(screen.VisiblePage()), count, copy_.PagePixels(0));

  surface_.SetDrawingWindow(kStampLeft, kStampTop, surface_.LargestX(), kStampBottom, true);
  surface_.ClearDrawingWindow();
  surface_.SetTextFont(display::Surface::kFont8x8, display::Surface::kDirectionHorizontal, 1);
  display::WriteDateStamp(surface_, kStampLeft, kStampTop, kStampBottom, stamp);
  pixels_.assign(copy_.PagePixels(0), copy_.PagePixels(0) + count);
}

std::vector<uint8_t> GrabPicture::Take(const platform::Video& screen, std::string_view stamp) {
  if (screen.CurrentMode() == platform::Video::Mode::kGraphics) {
    StampedCopy(screen, stamp);
  } else {
    // No top area to stamp: the text screen as shown.
    const platform::RgbImage text = platform::RenderTextScreen(screen);
    pixels_ = ColourNumbers(text);
    width_ = text.width;
    height_ = text.height;
  }
  return EncodeIndexedPng(pixels_, width_, height_);
}

std::vector<uint8_t> EncodeIndexedPng(const std::vector<uint8_t>& colours, int width, int height) {
  if (width <= 0 || height <= 0 || colours.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
    return {};
  static const std::array<uint8_t, kColours* kChannels> kPalette = PaletteBytes();
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(width);
  png.height = static_cast<png_uint_32>(height);
  png.format = PNG_FORMAT_RGB_COLORMAP;
  png.colormap_entries = kColours;
  // With 16 palette entries libpng writes 4 bits a pixel.
  std::vector<uint8_t> bytes(PNG_IMAGE_PNG_SIZE_MAX(png));
  png_alloc_size_t size = bytes.size();
  const int written =
      png_image_write_to_memory(&png, bytes.data(), &size, 0, colours.data(), 0, kPalette.data());
  png_image_free(&png);
  if (written == 0) return {};
  bytes.resize(size);
  return bytes;
}

}  // namespace talven::grabber
