/*
 * Builds the bytes of a GIF87a file from a rectangle of the screen, as a reference to compare
 * other output with. ReferenceGifBytes writes the headers, gathers the pixels row by row and hands
 * them to ReferenceLzw, which appends its sub-blocks straight to the same string. Inside the
 * coder, Encode picks the codes, PutCode packs them into bytes and widens them as the table grows,
 * and FlushBlock writes the counted blocks. A coder serves one picture, as Encode does not reset
 * its state at the start.
 */
#include "support/reference_gif.h"

#include <algorithm>
#include <vector>

#include "platform/video/video.h"

namespace talven::testing {

namespace {

constexpr int kHashSize = 5003;
constexpr int kCodeLimit = 4096;
// GIF allows 255 bytes in a sub-block; closing them at 254 fixes where the count bytes fall.
constexpr int kBlockLimit = 254;

class ReferenceLzw {
 public:
  ReferenceLzw(std::string& file, int minimum_code_size)
      : file_(file),
        initial_width_(minimum_code_size + 1),
        clear_code_(1 << minimum_code_size),
        end_code_(clear_code_ + 1),
        next_code_(clear_code_ + 2),
        code_width_(initial_width_),
        max_code_((1 << code_width_) - 1) {}

  // Needs at least one pixel. With code size 2, the pixels 1, 1, 1 give 4 (clear), 1, 6 (the new
  // string 1 1) and 5 (end).
  void Encode(const std::vector<int>& pixels) {
    int prefix = pixels.front();
    std::fill(keys_.begin(), keys_.end(), -1);
    PutCode(clear_code_);
    for (std::size_t n = 1; n < pixels.size(); ++n) {
      const int p = pixels[n];
      const int32_t key = p * 4096 + prefix;
      // For pixels up to 255 and prefixes up to 4095 this stays below 4096, inside the 5003 slots.
      int i = (p << 4) ^ prefix;
      if (keys_[Slot(i)] == key) {
        prefix = codes_[Slot(i)];
        continue;
      }
      bool found = false;
      if (keys_[Slot(i)] >= 0) {
        // Slot 0 needs its own step, as 5003 would lead straight back to slot 0.
        const int step = i == 0 ? 1 : kHashSize - i;
        do {
          i -= step;
          if (i < 0) i += kHashSize;
          if (keys_[Slot(i)] == key) {
            found = true;
            break;
          }
        } while (keys_[Slot(i)] > 0);
      }
      if (found) {
        prefix = codes_[Slot(i)];
        continue;
      }
      // The known string ends here: its code goes out, and the pixel that did not fit starts the
      // next string.
      PutCode(prefix);
      prefix = p;
      if (next_code_ < kCodeLimit) {
        codes_[Slot(i)] = static_cast<uint16_t>(next_code_++);
        keys_[Slot(i)] = key;
      } else {
        // All 4096 codes are taken, so the table starts afresh. The flag makes PutCode write the
        // clear code at the old width and drop to the initial width afterwards, just where a
        // decoder does.
        std::fill(keys_.begin(), keys_.end(), -1);
        next_code_ = clear_code_ + 2;
        clear_pending_ = true;
        PutCode(clear_code_);
      }
    }
    PutCode(prefix);
    PutCode(end_code_);
  }

 private:
  static std::size_t Slot(int i) { return static_cast<std::size_t>(i); }

  void PutCode(int code) {
    // The new code goes above the bits still waiting. At most 7 wait and a code has at most 12, so
    // 32 bits are ample.
    bit_buffer_ = bit_count_ > 0 ? (bit_buffer_ & ((1U << bit_count_) - 1)) | (uint32_t(code) << bit_count_)
                                 : uint32_t(code);
    bit_count_ += code_width_;
    while (bit_count_ >= 8) {
      PutByte(static_cast<uint8_t>(bit_buffer_));
      bit_buffer_ >>= 8;
      bit_count_ -= 8;
    }
    // The width changes after a code is written, so it applies from the next one on.
    if (next_code_ > max_code_ || clear_pending_) {
      if (clear_pending_) {
        code_width_ = initial_width_;
        max_code_ = (1 << code_width_) - 1;
        clear_pending_ = false;
      } else {
        ++code_width_;
        // At 12 bits the limit is 4096 rather than 4095, so a full table does not push the width
        // to 13.
        max_code_ = code_width_ == 12 ? 4096 : (1 << code_width_) - 1;
      }
    }
    if (code == end_code_) {
      // Pads the last partial byte with zero bits; the count then goes below zero, which ends the
      // loop.
      while (bit_count_ > 0) {
        PutByte(static_cast<uint8_t>(bit_buffer_));
        bit_buffer_ >>= 8;
        bit_count_ -= 8;
      }
      FlushBlock();
    }
  }
  void PutByte(uint8_t byte) {
    block_.push_back(static_cast<char>(byte));
    if (block_.size() >= kBlockLimit) FlushBlock();
  }
  void FlushBlock() {
    // An empty block would write a count of 0, which in a GIF ends the image data.
    if (block_.empty()) return;
    file_.push_back(static_cast<char>(block_.size()));
    file_ += block_;
    block_.clear();
  }

  std::string& file_;
  std::vector<int32_t> keys_ = std::vector<int32_t>(kHashSize, -1);
  std::vector<uint16_t> codes_ = std::vector<uint16_t>(kHashSize, 0);
  std::string block_;
  uint32_t bit_buffer_ = 0;
  int bit_count_ = 0;
  // The constructor derives these from one another, and members are initialised in the order
  // declared, so that order must stay.
  const int initial_width_;
  const int clear_code_;
  const int end_code_;
  int next_code_;
  int code_width_;
  int max_code_;
  bool clear_pending_ = false;
};

// Low byte first, as GIF stores its words: 640 becomes 80 02 in hex.
void PutWord(std::string& file, int value) {
  file.push_back(static_cast<char>(value & 0xFF));
  file.push_back(static_cast<char>((value >> 8) & 0xFF));
}

}  // namespace

std::string ReferenceGifBytes(const ReferenceGifInput& input) {
  // Both edges belong to the picture: left 10 and right 19 make a width of 10.
  const int width = input.right - input.left + 1;
  const int height = input.bottom - input.top + 1;
  // GIF's smallest code size is 2, even for one-bit pictures.
  const int code_size = std::max(input.bits, 2);
  std::string file = "GIF87a";
  PutWord(file, width);
  PutWord(file, height);
  // For 4 bits this is 0x63; the top bit is clear, so the image descriptor follows with no colour
  // table between.
  file.push_back(static_cast<char>(((input.bits - 1) << 5) | (input.bits - 1)));
  file.push_back(static_cast<char>(input.background));
  file.push_back(0);
  file.push_back(0x2C);
  PutWord(file, 0);
  PutWord(file, 0);
  PutWord(file, width);
  PutWord(file, height);
  file.push_back(0);
  file.push_back(static_cast<char>(code_size));

  constexpr int kScreenWidth = platform::Video::kGraphicsWidth;
  const int screen_height = static_cast<int>(input.screen.size()) / kScreenWidth;
  std::vector<int> pixels;
  for (int y = input.top; y <= input.bottom; ++y) {
    for (int x = input.left; x <= input.right; ++x) {
      const bool on_screen = x >= 0 && x < kScreenWidth && y >= 0 && y < screen_height;
      // Parts of the rectangle off the screen become colour 0, so the picture keeps its full size.
      pixels.push_back(on_screen ? input.screen[static_cast<std::size_t>(y * kScreenWidth + x)] : 0);
    }
  }
  ReferenceLzw(file, code_size).Encode(pixels);
  // The zero count ends the sub-blocks, and 0x3B is the GIF trailer.
  file.push_back(0);
  file.push_back(0x3B);
  return file;
}

}  // namespace talven::testing
