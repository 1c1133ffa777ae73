/*
 * Turns a palette picture into the bytes of a PNG or JPEG file, built wholly in memory.
 * EncodeImage picks the encoder: the PNG path stores the colour numbers and the palette as they
 * are, while the JPEG path looks each pixel up and hands the library rows of RGB. Both C libraries
 * leave a fatal error by longjmp, so each encoder sets its return point before it starts encoding
 * and answers such an error with an empty vector.
 */
#include "station/image_files.h"

#include <png.h>

// jpeglib.h needs FILE and size_t declared before it.
#include <cstdio>
#include <cstdlib>
// clang-format off
#include <jpeglib.h>
// clang-format on
#include <csetjmp>

namespace talven::station {

std::optional<ImageFormat> ParseImageFormat(std::string_view name) {
  if (name == "png") return ImageFormat::kPng;
  if (name == "jpg" || name == "jpeg") return ImageFormat::kJpeg;
  return std::nullopt;
}

std::string_view FileExtension(ImageFormat format) { return format == ImageFormat::kPng ? ".png" : ".jpg"; }

std::vector<uint8_t> EncodeImage(const IndexedImage& image, ImageFormat format, int jpeg_quality) {
  return format == ImageFormat::kPng ? EncodePalettePng(image) : EncodeJpeg(image, jpeg_quality);
}

namespace {

// libpng hands its output over in pieces; the io pointer is the vector EncodePalettePng
// registered, and each piece goes on its end.
void AppendPngBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// The bytes are already in the vector. A function is passed all the same, since for a null one
// libpng puts in its own flush, which takes the io pointer for a FILE.
void FlushNothing(png_structp /*png*/) {}

}  // namespace

std::vector<uint8_t> EncodePalettePng(const IndexedImage& image) {
  std::vector<uint8_t> bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return {};
  png_infop info = png_create_info_struct(png);
  if (info == nullptr ||
      setjmp(png_jmpbuf(png))) {  // NOLINT(cert-err52-cpp): libpng reports errors by longjmp
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &bytes, AppendPngBytes, FlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> colours;
  for (const Rgb& rgb : image.palette) colours.push_back({rgb.red, rgb.green, rgb.blue});
  // The palette has to be in place before png_write_info, which writes it out ahead of the pixels.
  png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
  // Quick compression: a picture a period, but a batch run makes many, and the gain of level 9 is small.
  png_set_compression_level(png, 6);
  png_write_info(png, info);
  // One byte a pixel and no padding: at a width of 640, row 2 starts at byte 1280.
  for (int y = 0; y < image.height; ++y)
    png_write_row(png, image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

namespace {

// `manager` has to stay the first member: libjpeg knows only its address, and JpegFailed casts
// that back to the whole struct to reach `jump`.
struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// Replaces libjpeg's default handler, which would end the process; an error handler must not
// return to the library.
void JpegFailed(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  std::longjmp(errors->jump, 1);  // NOLINT(cert-err52-cpp): libjpeg's errors end only this way
}

void JpegSilent(j_common_ptr /*info*/) {}

}  // namespace

std::vector<uint8_t> EncodeJpeg(const IndexedImage& image, int quality) {
  jpeg_compress_struct info{};
  JpegErrors errors{};
  // jpeg_std_error fills in the whole manager, so the two handlers are replaced after it.
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = JpegFailed;
  errors.manager.output_message = JpegSilent;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  std::vector<uint8_t> row(static_cast<size_t>(image.width) * 3);
  if (setjmp(errors.jump)) {  // NOLINT(cert-err52-cpp)
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return {};
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(image.width);
  info.image_height = static_cast<JDIMENSION>(image.height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that is set first; they also reset the quality,
  // which therefore follows.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
  while (info.next_scanline < info.image_height) {
    const uint8_t* colours =
        image.pixels.data() + static_cast<size_t>(info.next_scanline) * static_cast<size_t>(image.width);
    for (int x = 0; x < image.width; ++x) {
      const Rgb& rgb = image.palette[colours[x]];
      row[static_cast<size_t>(x) * 3] = rgb.red;
      row[static_cast<size_t>(x) * 3 + 1] = rgb.green;
      row[static_cast<size_t>(x) * 3 + 2] = rgb.blue;
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  // `buffer` and `size` are final only after jpeg_finish_compress. The library allocated the
  // buffer with malloc and jpeg_destroy_compress leaves it alone, hence the free once it is
  // copied.
  std::vector<uint8_t> bytes(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return bytes;
}

}  // namespace talven::station
