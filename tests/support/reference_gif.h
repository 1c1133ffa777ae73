#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace talven::testing {

// A rectangle of a screen held as colour numbers, row by row, 640 to a row. Pixels off the screen
// read as 0.
struct ReferenceGifInput {
  std::span<const uint8_t> screen;
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  uint8_t background = 0;
  int bits = 4;
};

// The bytes of the GIF87a file the screen saver writes for this rectangle, computed the plain way:
// every string looked up in the 5003-slot key table with its secondary probe, one code and one byte
// at a time. The oracle for the encoder, which may take any faster route to the same bytes.
std::string ReferenceGifBytes(const ReferenceGifInput& input);

}  // namespace talven::testing
