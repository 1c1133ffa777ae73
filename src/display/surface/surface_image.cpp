#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "display/surface/surface.h"

namespace talven::display {

namespace {

constexpr int kPlanes = 4;
constexpr int kPixelsPerByte = 8;
constexpr size_t kImageTrailerBytes = 2;  // the size formula reserves two bytes past the pixel data
constexpr size_t kLargestImageBytes = 65535;
constexpr uint8_t kLeftmostBit = 0x80;
constexpr int kLargestImageSide = 65536;  // what a 16-bit "side - 1" can hold

size_t PlaneBytes(int64_t columns) {
  return static_cast<size_t>((columns + kPixelsPerByte - 1) / kPixelsPerByte);
}
size_t PixelBytes(int64_t columns, int64_t rows) {
  return static_cast<size_t>(rows) * kPlanes * PlaneBytes(columns);
}

void PutWord(uint8_t* at, int value) {
  at[0] = static_cast<uint8_t>(value & 0xFF);
  at[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}
int GetWord(const uint8_t* at) { return at[0] | (at[1] << 8); }

static_assert(std::endian::native == std::endian::little, "eight pixels are read as one word");
constexpr uint64_t kLowBitOfEachByte = 0x0101010101010101;
// Multiplying the low bits of eight bytes by this gathers them into the top byte, byte i's bit landing
// in bit 63 - i: every partial product has a bit position of its own, so no carries mix them.
constexpr uint64_t kGatherReversed = 0x8040201008040201;

// For each plane byte, its eight bits spread to the low bits of eight bytes, leftmost pixel first.
constexpr std::array<uint64_t, 256> kSpreadPlaneByte = [] {
  std::array<uint64_t, 256> table{};
  for (int value = 0; value < 256; ++value) {
    for (int pixel = 0; pixel < kPixelsPerByte; ++pixel) {
      if (value & (kLeftmostBit >> pixel)) table[static_cast<size_t>(value)] |= uint64_t{1} << (8 * pixel);
    }
  }
  return table;
}();

#if defined(__SSE2__)
// Sixteen pixels at a time: with each group of eight put in reverse order, the byte sign bits that
// _mm_movemask_epi8 gathers are the plane bytes themselves, leftmost pixel in the top bit. Returns the
// number of plane bytes done.
int PackSixteenPixelSteps(const uint8_t* colours, int whole_bytes, size_t plane_bytes, uint8_t* out) {
  constexpr int kBytesPerStep = 2;
  int byte = 0;
  for (; byte + kBytesPerStep <= whole_bytes; byte += kBytesPerStep) {
    __m128i pixels = _mm_loadu_si128(
        reinterpret_cast<const __m128i*>(colours + static_cast<ptrdiff_t>(byte) * kPixelsPerByte));
    pixels = _mm_or_si128(_mm_slli_epi16(pixels, 8), _mm_srli_epi16(pixels, 8));
    pixels = _mm_shufflelo_epi16(pixels, _MM_SHUFFLE(0, 1, 2, 3));
    pixels = _mm_shufflehi_epi16(pixels, _MM_SHUFFLE(0, 1, 2, 3));
    // Plane p's bit moved up to each byte's sign bit; a shift of at most 7 stays within the byte.
    const std::array<int, kPlanes> masks = {
        _mm_movemask_epi8(_mm_slli_epi16(pixels, 7)), _mm_movemask_epi8(_mm_slli_epi16(pixels, 6)),
        _mm_movemask_epi8(_mm_slli_epi16(pixels, 5)), _mm_movemask_epi8(_mm_slli_epi16(pixels, 4))};
    for (int plane = 0; plane < kPlanes; ++plane) {
      const auto two_bytes = static_cast<uint16_t>(masks[static_cast<size_t>(plane)]);
      std::memcpy(out + static_cast<size_t>(plane) * plane_bytes + static_cast<size_t>(byte), &two_bytes,
                  sizeof two_bytes);
    }
  }
  return byte;
}
#endif

// One row of colour numbers into its four planes (plane p holds bit p of each colour). Eight pixels at
// a time, without branches on the colours: the encoder's progress marker packs a row per screen row.
void PackRow(const uint8_t* colours, int columns, size_t plane_bytes, uint8_t* out) {
  std::memset(out, 0, plane_bytes * kPlanes);
  const int whole_bytes = columns / kPixelsPerByte;
  int byte = 0;
#if defined(__SSE2__)
  byte = PackSixteenPixelSteps(colours, whole_bytes, plane_bytes, out);
#endif
  for (; byte < whole_bytes; ++byte) {
    uint64_t eight = 0;
    std::memcpy(&eight, colours + static_cast<ptrdiff_t>(byte) * kPixelsPerByte, sizeof eight);
    for (int plane = 0; plane < kPlanes; ++plane) {
      const uint64_t bits = (eight >> plane) & kLowBitOfEachByte;
      out[static_cast<size_t>(plane) * plane_bytes + static_cast<size_t>(byte)] =
          static_cast<uint8_t>((bits * kGatherReversed) >> 56);
    }
  }
  for (int column = whole_bytes * kPixelsPerByte; column < columns; ++column) {
    const uint8_t colour = colours[column];
    const auto last_byte = static_cast<size_t>(column / kPixelsPerByte);
    const auto mask = static_cast<uint8_t>(kLeftmostBit >> (column % kPixelsPerByte));
    for (int plane = 0; plane < kPlanes; ++plane) {
      if (colour & (1 << plane)) out[static_cast<size_t>(plane) * plane_bytes + last_byte] |= mask;
    }
  }
}

void UnpackRow(const uint8_t* in, int columns, size_t plane_bytes, uint8_t* colours) {
  const int whole_bytes = columns / kPixelsPerByte;
  for (int byte = 0; byte < whole_bytes; ++byte) {
    uint64_t eight = 0;
    for (int plane = 0; plane < kPlanes; ++plane) {
      eight |= kSpreadPlaneByte[in[static_cast<size_t>(plane) * plane_bytes + static_cast<size_t>(byte)]]
               << plane;
    }
    std::memcpy(colours + static_cast<ptrdiff_t>(byte) * kPixelsPerByte, &eight, sizeof eight);
  }
  for (int column = whole_bytes * kPixelsPerByte; column < columns; ++column) {
    const size_t byte = static_cast<size_t>(column / kPixelsPerByte);
    const int shift = kPixelsPerByte - 1 - column % kPixelsPerByte;
    int colour = 0;
    for (int plane = 0; plane < kPlanes; ++plane) {
      colour |= ((in[static_cast<size_t>(plane) * plane_bytes + byte] >> shift) & 1) << plane;
    }
    colours[column] = static_cast<uint8_t>(colour);
  }
}

}  // namespace

size_t Surface::ImageBufferSize(int x1, int y1, int x2, int y2) {
  const int64_t columns = std::abs(int64_t{x2} - x1) + 1;
  const int64_t rows = std::abs(int64_t{y2} - y1) + 1;
  if (rows > static_cast<int64_t>(kLargestImageBytes) ||
      columns > static_cast<int64_t>(kLargestImageBytes) * 2) {
    return 0;
  }
  const size_t size = kImageHeaderBytes + PixelBytes(columns, rows) + kImageTrailerBytes;
  return size > kLargestImageBytes ? 0 : size;
}

void Surface::ReadImage(int x1, int y1, int x2, int y2, std::span<uint8_t> buffer) {
  if (!Drawable()) return;
  x1 = ClampCoordinate(x1) + window_.left;
  x2 = ClampCoordinate(x2) + window_.left;
  y1 = ClampCoordinate(y1) + window_.top;
  y2 = ClampCoordinate(y2) + window_.top;
  const int left = std::min(x1, x2);
  const int top = std::min(y1, y2);
  const int columns = std::abs(x2 - x1) + 1;
  const int rows = std::abs(y2 - y1) + 1;
  // A buffer too small for the rectangle is refused rather than overrun.
  if (columns > kLargestImageSide || rows > kLargestImageSide ||
      buffer.size() < kImageHeaderBytes + PixelBytes(columns, rows)) {
    status_ = kStatusError;
    return;
  }
  PutWord(buffer.data(), columns - 1);
  PutWord(buffer.data() + 2, rows - 1);
  const size_t plane_bytes = PlaneBytes(columns);
  const uint8_t* pixels = DrawPixels();
  const Rect screen = ScreenRect();
  std::vector<uint8_t>& row_colours = row_scratch_;
  row_colours.resize(static_cast<size_t>(columns));
  uint8_t* out = buffer.data() + kImageHeaderBytes;
  for (int row = 0; row < rows; ++row, out += plane_bytes * kPlanes) {
    const int y = top + row;
    // A row wholly on the screen is packed where it lies; the waterfall moves its bands this way.
    if (y >= screen.top && y <= screen.bottom && left >= screen.left && left + columns - 1 <= screen.right) {
      PackRow(pixels + Offset(left, y), columns, plane_bytes, out);
      continue;
    }
    std::fill(row_colours.begin(), row_colours.end(), uint8_t{0});
    if (y >= screen.top && y <= screen.bottom) {
      // Pixels off the screen read as colour 0.
      const int first = std::max(left, screen.left);
      const int last = std::min(left + columns - 1, screen.right);
      if (first <= last) {
        std::memcpy(row_colours.data() + ptrdiff_t{first - left}, pixels + Offset(first, y),
                    static_cast<size_t>(last - first) + 1);
      }
    }
    PackRow(row_colours.data(), columns, plane_bytes, out);
  }
}

void Surface::WriteImage(int x, int y, std::span<const uint8_t> buffer, int mode) {
  if (!Drawable()) return;
  if (buffer.size() < kImageHeaderBytes || mode < kImageCopy || mode > kImageNot) {
    status_ = kStatusError;
    return;
  }
  const int columns = GetWord(buffer.data()) + 1;
  const int rows = GetWord(buffer.data() + 2) + 1;
  if (buffer.size() < kImageHeaderBytes + PixelBytes(columns, rows)) {
    status_ = kStatusError;
    return;
  }
  const int left = ClampCoordinate(x) + window_.left;
  const int top = ClampCoordinate(y) + window_.top;
  // The screen decides, not the window: the top row and the full width must be on it.
  if (top < 0 || top > LargestY() || left < 0 || left + columns - 1 > LargestX()) return;
  const int rows_shown = std::min(rows, LargestY() - top + 1);
  const size_t plane_bytes = PlaneBytes(columns);
  uint8_t* pixels = DrawPixels();
  std::vector<uint8_t>& row_colours = row_scratch_;
  row_colours.resize(static_cast<size_t>(columns));
  const uint8_t* in = buffer.data() + kImageHeaderBytes;
  for (int row = 0; row < rows_shown; ++row, in += plane_bytes * kPlanes) {
    uint8_t* target = pixels + Offset(left, top + row);
    if (mode == kImageCopy) {
      UnpackRow(in, columns, plane_bytes, target);
      continue;
    }
    UnpackRow(in, columns, plane_bytes, row_colours.data());
    switch (mode) {
      case kImageXor:
        for (int i = 0; i < columns; ++i) target[i] ^= row_colours[static_cast<size_t>(i)];
        break;
      case kImageOr:
        for (int i = 0; i < columns; ++i) target[i] |= row_colours[static_cast<size_t>(i)];
        break;
      case kImageAnd:
        for (int i = 0; i < columns; ++i) target[i] &= row_colours[static_cast<size_t>(i)];
        break;
      default:  // kImageNot
        for (int i = 0; i < columns; ++i) target[i] = ColourOf(~row_colours[static_cast<size_t>(i)]);
        break;
    }
  }
  video_.MarkChanged();
}

}  // namespace talven::display
