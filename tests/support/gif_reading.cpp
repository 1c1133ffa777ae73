/*
 * Takes a GIF file apart so that tests can check its bytes and its picture separately.
 * ParseGifLayout walks the header, the optional colour table and the data sub-blocks in file
 * order, joins the sub-block contents and passes them to ReadCodes, which splits them into LZW
 * codes without building any strings. DecodeWithGiflib goes by way of giflib instead and yields
 * the pixels.
 */
#include "support/gif_reading.h"

#include <gif_lib.h>

namespace talven::testing {

namespace {

constexpr int kLargestCodeWidth = 12;
constexpr int kCodeLimit = 4096;

class ByteReader {
 public:
  explicit ByteReader(const std::string& bytes) : bytes_(bytes) {}
  // Returns -1 past the end, which no real byte can be, and does not move on.
  int Byte() { return position_ < bytes_.size() ? static_cast<uint8_t>(bytes_[position_++]) : -1; }
  int Word() {
    const int low = Byte();
    const int high = Byte();
    return low < 0 || high < 0 ? -1 : low | (high << 8);
  }
  std::size_t Position() const { return position_; }
  bool AtEnd() const { return position_ >= bytes_.size(); }

 private:
  // Only a reference is kept, so the string must outlive the reader.
  const std::string& bytes_;
  std::size_t position_ = 0;
};

// Follows the code width as a decoder would, counting table entries instead of storing them.
std::vector<GifCode> ReadCodes(const std::vector<uint8_t>& data, int code_size) {
  std::vector<GifCode> codes;
  const int clear_code = 1 << code_size;
  const int end_code = clear_code + 1;
  int width = code_size + 1;
  int next_code = clear_code + 2;
  bool first_after_clear = true;
  std::size_t bit = 0;
  // Bits left over that are too few for a whole code are padding and end the loop.
  while (bit + static_cast<std::size_t>(width) <= data.size() * 8) {
    int code = 0;
    // Codes are packed from the lowest bit up. With 3-bit codes, the byte 0x44 holds code 4 in its
    // low bits and then code 0.
    for (int i = 0; i < width; ++i, ++bit) code |= ((data[bit / 8] >> (bit % 8)) & 1) << i;
    codes.push_back({code, width});
    if (code == end_code) break;
    if (code == clear_code) {
      width = code_size + 1;
      next_code = clear_code + 2;
      first_after_clear = true;
      continue;
    }
    // The first code after a clear adds no entry, as there is no earlier string to extend. With
    // code size 2, next_code starts at 6, the second code makes it 7 and the third 8, so the
    // fourth is read at 4 bits. At 4096 entries the count stops and the width stays at 12.
    if (!first_after_clear && next_code < kCodeLimit) {
      ++next_code;
      if (next_code == (1 << width) && width < kLargestCodeWidth) ++width;
    }
    first_after_clear = false;
  }
  return codes;
}

}  // namespace

GifFileLayout ParseGifLayout(const std::string& bytes) {
  GifFileLayout layout;
  layout.file_size = bytes.size();
  // Signature and screen descriptor take 13 bytes; anything shorter comes back not valid, with
  // just the size filled in.
  if (bytes.size() < 13) return layout;
  ByteReader in(bytes);
  for (int i = 0; i < 6; ++i) layout.signature.push_back(static_cast<char>(in.Byte()));
  layout.screen_width = in.Word();
  layout.screen_height = in.Word();
  layout.flags = in.Byte();
  layout.background = in.Byte();
  layout.aspect = in.Byte();
  if ((layout.flags & 0x80) != 0) {
    // Low flag bits of 3 mean 1 << 4 = 16 entries, so 48 bytes follow.
    const int entries = 1 << ((layout.flags & 7) + 1);
    for (int i = 0; i < 3 * entries; ++i) layout.colour_table.push_back(static_cast<uint8_t>(in.Byte()));
  }
  layout.image_separator = in.Byte();
  layout.image_left = in.Word();
  layout.image_top = in.Word();
  layout.image_width = in.Word();
  layout.image_height = in.Word();
  layout.image_flags = in.Byte();
  layout.code_size = in.Byte();
  std::vector<uint8_t> data;
  for (;;) {
    const std::size_t offset = in.Position();
    const int count = in.Byte();
    // A file cut short anywhere before the terminator ends here with valid still false, so the
    // 0xFF bytes stored in place of missing ones never reach ReadCodes.
    if (count < 0) return layout;
    if (count == 0) {
      layout.terminator_offset = offset;
      layout.terminator = 0;
      break;
    }
    layout.block_sizes.push_back(count);
    for (int i = 0; i < count; ++i) data.push_back(static_cast<uint8_t>(in.Byte()));
  }
  layout.trailer = in.Byte();
  // Nothing may follow the trailer. The code size is checked before ReadCodes, which shifts by it
  // and derives its widths from it.
  layout.valid = in.AtEnd() && layout.code_size >= 2 && layout.code_size <= 8;
  if (layout.valid) layout.codes = ReadCodes(data, layout.code_size);
  return layout;
}

GiflibImage DecodeWithGiflib(const std::filesystem::path& path) {
  GiflibImage image;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) return image;
  if (DGifSlurp(gif) == GIF_OK && gif->ImageCount >= 1) {
    const SavedImage& saved = gif->SavedImages[0];
    image.width = saved.ImageDesc.Width;
    image.height = saved.ImageDesc.Height;
    // The pixels must be copied before DGifCloseFile, which frees them.
    image.pixels.assign(saved.RasterBits,
                        saved.RasterBits + static_cast<std::size_t>(image.width) * image.height);
    // A file without a global table still counts as decoded; its colour map just stays empty.
    if (gif->SColorMap != nullptr) {
      for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
        const GifColorType& c = gif->SColorMap->Colors[i];
        image.colour_map.push_back((uint32_t{c.Red} << 16) | (uint32_t{c.Green} << 8) | c.Blue);
      }
    }
    image.ok = true;
  }
  DGifCloseFile(gif, &error);
  return image;
}

}  // namespace talven::testing
