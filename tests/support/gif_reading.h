#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace talven::testing {

// One LZW code as it stands in the file, with the width it was read at.
struct GifCode {
  int code;
  int width;
};

// The layout of a one-image GIF file without extensions, read byte by byte.
struct GifFileLayout {
  bool valid = false;
  std::string signature;
  int screen_width = 0;
  int screen_height = 0;
  int flags = 0;
  int background = 0;
  int aspect = 0;
  std::vector<uint8_t> colour_table;
  int image_separator = 0;
  int image_left = 0;
  int image_top = 0;
  int image_width = 0;
  int image_height = 0;
  int image_flags = 0;
  int code_size = 0;
  std::vector<int> block_sizes;  // count byte of every data sub-block
  std::size_t terminator_offset = 0;
  int terminator = -1;
  int trailer = -1;
  std::size_t file_size = 0;
  std::vector<GifCode> codes;  // up to and including the end code
};

GifFileLayout ParseGifLayout(const std::string& bytes);

// The first image of the file as giflib decodes it: colour numbers row by row.
struct GiflibImage {
  bool ok = false;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  std::vector<uint32_t> colour_map;  // 0xRRGGBB of the global table, empty when there is none
};

GiflibImage DecodeWithGiflib(const std::filesystem::path& path);

}  // namespace talven::testing
