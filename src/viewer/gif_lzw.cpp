// The LZW decoding of the gathered codes and the placing of each pixel.
#include <algorithm>
#include <array>

#include "viewer/gif_decoder.h"

namespace talven::viewer {

namespace {
// Interlaced rows: each pass starts at a row and steps by a number of rows.
constexpr int kLastPass = 3;
constexpr int kCodesPerKeyCheck = 64;
constexpr std::array<int, kLastPass + 1> kPassStart = {0, 4, 2, 1};
constexpr std::array<int, kLastPass + 1> kPassStep = {8, 8, 4, 2};
}  // namespace

bool GifDecoder::DecodeCodes() {
  std::fill_n(StringLength.begin(), ClearCode, uint16_t{1});
  row_pixels_.assign(static_cast<size_t>(image_width_), 0);
  const bool decoded = DecodeCodeStream();
  if (!image_complete_) DrawRowSoFar();
  row_pixels_ = {};
  return decoded;
}

bool GifDecoder::DecodeCodeStream() {
  // A stream that does not begin with a clear code decodes as if it did.
  bool table_empty = true;
  int codes_to_key_check = 1;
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
      const bool not_yet_defined = code == NextCode;
      uint16_t cur = not_yet_defined ? OldCode : code;
      const int length = StringLength[cur] + (not_yet_defined ? 1 : 0);
      // The string comes out last pixel first: straight into the row when it fits there, else onto
      // the stack and from there row by row.
      const bool fits_row = PlotX + length <= row_end_;
      uint8_t* const out_end = fits_row ? row_pixels_.data() + (PlotX - x_origin_) + length : nullptr;
      uint8_t* out = fits_row ? out_end - 1 : stack_base + length - 1;
      if (not_yet_defined) *out-- = FirstPixel;
      // Each entry's prefix is an older code, so the walk ends within the table's size.
      const uint16_t clear_code = ClearCode;
      const uint16_t* const prefix = PrefixTable.data();
      const uint8_t* const suffix = SuffixTable.data();
      while (cur >= clear_code) {
        *out-- = suffix[cur];
        cur = prefix[cur];
      }
      FirstPixel = static_cast<uint8_t>(cur);
      *out = FirstPixel;
      if (fits_row) {
        PlotX += length;
        if (PlotX == row_end_) NextRow();
      } else {
        PlotString(std::span(stack_base, static_cast<size_t>(length)));
      }
      if (NextCode < kTableSize) {
        PrefixTable[NextCode] = OldCode;
        SuffixTable[NextCode] = FirstPixel;
        StringLength[NextCode] = static_cast<uint16_t>(StringLength[OldCode] + 1);
        ++NextCode;
        if (NextCode == CodeLimit && CodeWidth < kLargestCodeWidth) {
          ++CodeWidth;
          CodeLimit = static_cast<uint16_t>(CodeLimit * 2);
          CodeMask = static_cast<uint16_t>(CodeLimit - 1);
        }
      }
      OldCode = code;
    }
    if (image_complete_) return true;
    // Asking the keyboard costs more than decoding a code; a few codes more are drawn in microseconds.
    if (--codes_to_key_check == 0) {
      codes_to_key_check = kCodesPerKeyCheck;
      if (KeyStopsPicture()) return true;
    }
  }
}

void GifDecoder::PlotString(std::span<const uint8_t> pixels) {
  while (!pixels.empty() && !image_complete_) {
    const auto count = std::min(pixels.size(), static_cast<size_t>(row_end_ - PlotX));
    std::copy_n(pixels.begin(), count, row_pixels_.begin() + (PlotX - x_origin_));
    pixels = pixels.subspan(count);
    PlotX += static_cast<int>(count);
    if (PlotX == row_end_) NextRow();
  }
}

bool GifDecoder::KeyStopsPicture() {
  platform::Keyboard& keys = machine_.Keys();
  return keys.KeyPressed() && keys.ReadKey() != 0;
}

void GifDecoder::NextRow() {
  DrawRowSoFar();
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
