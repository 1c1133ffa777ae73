/*
 * Turns the current screen into a 16-colour indexed PNG held in memory. A graphics screen is
 * copied to a private video and stamped there, so the source is not drawn on; a text screen is
 * rendered and its colours mapped back to palette numbers. Both routes leave one byte per pixel,
 * with the width and height, for the encoder, which packs the pixels two to a byte and hands the
 * rows to libpng.
 */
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

// Splits each 0xRRGGBB value into three bytes in the order red, green, blue: 0x123456 becomes
// 0x12, 0x34, 0x56.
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
    // The colour number is the position of the first palette entry equal to the pixel, so the
    // image must hold exact palette values.
    const auto* found =
        std::find(platform::kStandardPalette.begin(), platform::kStandardPalette.end(), image.pixels[i]);
    colours[i] = static_cast<uint8_t>(found - platform::kStandardPalette.begin());
  }
  return colours;
}

}  // namespace

// The surface draws into copy_, which is what keeps the stamp off the source screen.
GrabPicture::GrabPicture(platform::ProgramExit& program_exit)
    : surface_(copy_, program_exit, [](std::string_view) {}) {}

void GrabPicture::StampedCopy(const platform::Video& screen, std::string_view stamp) {
  const int mode =
      screen.Height() == kHeight640x480 ? display::Surface::kMode640x480 : display::Surface::kMode640x350;
  if (copy_.CurrentMode() != platform::Video::Mode::kGraphics) surface_.OpenGraphics();
  // The mode is set only when it differs from the source's, so repeated grabs of the same mode
  // skip the switch.
  if (surface_.GetDisplayMode() != mode || copy_.Height() != screen.Height()) surface_.SetDisplayMode(mode);
  // Drawing goes to page 0 because the visible page of the source, whichever it is, is copied
  // there.
  surface_.SetDrawPage(0);
  width_ = platform::Video::kGraphicsWidth;
  height_ = screen.Height();
  const size_t count = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  std::copy_n(screen.PagePixels(screen.VisiblePage()), count, copy_.PagePixels(0));

  // Comes after the copy, which would overwrite the stamp; the clear removes the copied pixels
  // under it.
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

namespace {

// A grab is mostly deflate: zlib's default level spends three times the time of a fast one on the
// screen's long runs for a picture a tenth smaller, and a station grabs every minute, day and night.
constexpr int kDeflateLevel = 2;

struct PngOutput {
  std::vector<uint8_t>* bytes;
};

// libpng calls this with each piece of the file as it is produced, and the pieces are appended in
// order.
void AppendToBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* output = static_cast<PngOutput*>(png_get_io_ptr(png));
  output->bytes->insert(output->bytes->end(), data, data + length);
}

// There is nothing to flush in memory. Passing null instead would make libpng fall back on its
// default flush, which treats the io pointer as a FILE.
void NoFlush(png_structp /*png*/) {}

// The rows as 4-bit pixels, two a byte, the left one in the high half.
std::vector<uint8_t> PackedRows(const std::vector<uint8_t>& colours, int width, int height) {
  // Rounded up, so an odd width gets a byte for its last pixel: 5 pixels take 3 bytes, the final
  // low half staying 0.
  const size_t stride = (static_cast<size_t>(width) + 1) / 2;
  std::vector<uint8_t> packed(stride * static_cast<size_t>(height), 0);
  for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
    const uint8_t* row = colours.data() + y * static_cast<size_t>(width);
    uint8_t* out = packed.data() + y * stride;
    // Colours 3 and 10 side by side become 0x3A. The halves are combined with OR, which relies on
    // the buffer starting at zero.
    for (size_t x = 0; x < static_cast<size_t>(width); ++x)
      out[x / 2] |= static_cast<uint8_t>((row[x] & 0x0F) << ((x % 2 == 0) ? 4 : 0));
  }
  return packed;
}

// libpng reports a failure by a long jump back here: nothing between the setjmp and the calls has a
// destructor to skip.
bool WritePng(std::vector<uint8_t>& bytes, const std::vector<png_bytep>& rows, int width, int height,
              const png_color* palette) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  PngOutput output{&bytes};
  // The null test comes first, so setjmp runs only with both structures made. A libpng error in
  // any call below returns here with a nonzero value, and the structures are freed.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &output, &AppendToBytes, &NoFlush);
  png_set_compression_level(png, kDeflateLevel);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 4,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_set_PLTE(png, info, palette, kColours);
  png_write_info(png, info);
  png_write_image(png, const_cast<png_bytepp>(rows.data()));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::vector<uint8_t> EncodeIndexedPng(const std::vector<uint8_t>& colours, int width, int height) {
  // The size check keeps the packing from reading past the end of the pixels, and a positive
  // height keeps the stride division valid.
  if (width <= 0 || height <= 0 || colours.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
    return {};
  static const std::array<uint8_t, kColours* kChannels> kPalette = PaletteBytes();
  std::array<png_color, kColours> palette{};
  for (size_t i = 0; i < kColours; ++i)
    palette[i] = {kPalette[i * kChannels], kPalette[i * kChannels + 1], kPalette[i * kChannels + 2]};
  std::vector<uint8_t> packed = PackedRows(colours, width, height);
  const size_t stride = packed.size() / static_cast<size_t>(height);
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  // The row pointers point into packed, which therefore has to stay alive and unresized until
  // WritePng returns.
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = packed.data() + y * stride;
  std::vector<uint8_t> bytes;
  // A starting guess, not a limit: 640 by 480 packs to 153600 bytes and reserves 38400, and the
  // vector grows if the PNG needs more.
  bytes.reserve(packed.size() / 4);
  // On failure the bytes may hold part of a file, so they are dropped and an empty vector is
  // returned.
  if (!WritePng(bytes, rows, width, height, palette.data())) return {};
  return bytes;
}

}  // namespace talven::grabber
