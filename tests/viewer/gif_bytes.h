#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace talven::testing {

// Hand-made GIF files for the cases no encoder writes: a header, then LZW codes of given widths
// packed low bits first into data sub-blocks.
struct HandMadeGif {
  std::string signature = "GIF87a";
  int screen_height = 10;
  int image_width = 4;
  int image_height = 2;
  int code_size = 2;
  std::vector<uint8_t> before_image = {};  // blocks between the screen descriptor and the image separator

  std::vector<uint8_t> Bytes(std::initializer_list<std::pair<int, int>> codes_and_widths) const {
    std::vector<uint8_t> out(signature.begin(), signature.end());
    auto word = [&out](int value) {
      out.push_back(static_cast<uint8_t>(value));
      out.push_back(static_cast<uint8_t>(value >> 8));
    };
    word(image_width);
    word(screen_height);
    out.insert(out.end(), {0x03, 0, 0});  // no global table
    out.insert(out.end(), before_image.begin(), before_image.end());
    out.push_back(',');
    word(0);
    word(0);
    word(image_width);
    word(image_height);
    out.push_back(0);
    out.push_back(static_cast<uint8_t>(code_size));
    std::vector<uint8_t> data;
    uint32_t bits = 0;
    int count = 0;
    for (const auto& [code, width] : codes_and_widths) {
      bits |= static_cast<uint32_t>(code) << count;
      count += width;
      while (count >= 8) {
        data.push_back(static_cast<uint8_t>(bits));
        bits >>= 8;
        count -= 8;
      }
    }
    if (count > 0) data.push_back(static_cast<uint8_t>(bits));
    for (size_t at = 0; at < data.size(); at += 255) {
      const size_t length = std::min<size_t>(255, data.size() - at);
      out.push_back(static_cast<uint8_t>(length));
      out.insert(out.end(), data.begin() + static_cast<long>(at),
                 data.begin() + static_cast<long>(at + length));
    }
    out.push_back(0);
    out.push_back(';');
    return out;
  }
};

}  // namespace talven::testing
