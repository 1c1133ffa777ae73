// The LZW decoding of the gathered codes and the placing of each pixel.
#include <array>

#include "viewer/gif_decoder.h"

namespace talven::viewer {

namespace {
// Interlaced rows: each pass starts at a row and steps by a number of rows.
constexpr int kLastPass = 3;
constexpr std::array<int, kLastPass + 1> kPassStart = {0, 4, 2, 1};
constexpr std::array<int, kLastPass + 1> kPassStep = {8, 8, 4, 2};
}  // namespace

bool GifDecoder::DecodeCodes() {
  // A stream that does not begin with a clear code decodes as if it did.
  bool table_empty = true;
  uint8_t* const stack_base = OutputStack.data();
  for (;;) {
    if (!code_stream_.HasCode(CodeWidth)) return false;  // the data ended without an end code
    const uint16_t code = code_stream_.ReadCode(CodeWidth, CodeMask);
    if (code == EndCode) return true;
    if (code == ClearCode) {
      ResetCodeWidth();
      table_empty = true;
    } else if (table_empty) {
      // Nothing but a pixel value can follow a clear code.
      if (code > ClearCode) return false;
      OldCode = code;
      FirstPixel = static_cast<uint8_t>(code);
      PlotPixel(FirstPixel);
      table_empty = false;
    } else {
      if (code > NextCode) return false;  // beyond the table
      uint8_t* top = stack_base;
      uint16_t cur = code;
      if (code == NextCode) {
        *top++ = FirstPixel;
        cur = OldCode;
      }
      // Each entry's prefix is an older code, so the walk ends within the table's size.
      while (cur >= ClearCode) {
        *top++ = SuffixTable[cur];
        cur = PrefixTable[cur];
      }
      FirstPixel = static_cast<uint8_t>(cur);
      *top++ = FirstPixel;
      while (top != stack_base && !image_complete_) PlotPixel(*--top);
      if (NextCode < kTableSize) {
        PrefixTable[NextCode] = OldCode;
        SuffixTable[NextCode] = FirstPixel;
        ++NextCode;
        if (NextCode == CodeLimit && CodeWidth < kLargestCodeWidth) {
          ++CodeWidth;
          CodeLimit = static_cast<uint16_t>(CodeLimit * 2);
          CodeMask = static_cast<uint16_t>(CodeLimit - 1);
        }
      }
      OldCode = code;
    }
    if (image_complete_ || KeyStopsPicture()) return true;
  }
}

bool GifDecoder::KeyStopsPicture() {
  platform::Keyboard& keys = machine_.Keys();
  return keys.KeyPressed() && keys.ReadKey() != 0;
}

void GifDecoder::NextRow() {
  PlotX = x_origin_;
  const int end = y_origin_ + image_height_;
  if (!interlaced_) {
    if (++PlotY >= end) image_complete_ = true;
    return;
  }
  PlotY += kPassStep[static_cast<size_t>(InterlacePass)];
  // A pass that would start below the image has no rows: the next one follows at once.
  while (PlotY >= end) {
    if (InterlacePass == kLastPass) {
      image_complete_ = true;
      return;
    }
    ++InterlacePass;
    PlotY = y_origin_ + kPassStart[static_cast<size_t>(InterlacePass)];
  }
}

}  // namespace talven::viewer
