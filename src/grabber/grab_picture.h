#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "display/surface/surface.h"
#include "platform/host_link/program_exit.h"
#include "platform/video/video.h"

namespace talven::grabber {

// The picture of a grab: the visible screen with the grab's time stamped into the top area of a copy,
// so the screen itself never shows it, as a PNG in the 16 display colours.
class GrabPicture {
 public:
  // Where the stamp goes: the top area's right-hand line under the frequency readout, which only the
  // offset readout ever uses; the stamp takes the line over in the picture.
  static constexpr int kStampLeft = 490;
  static constexpr int kStampTop = 30;
  static constexpr int kStampBottom = 38;

  explicit GrabPicture(platform::ProgramExit& program_exit);

  // The PNG file's bytes; empty when libpng could not encode it.
  std::vector<uint8_t> Take(const platform::Video& screen, std::string_view stamp);
  // The stamped copy as colour numbers, row by row, as Take encodes it.
  const std::vector<uint8_t>& Pixels() const { return pixels_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  void StampedCopy(const platform::Video& screen, std::string_view stamp);

  platform::Video copy_;
  display::Surface surface_;
  std::vector<uint8_t> pixels_;
  int width_ = 0;
  int height_ = 0;
};

// Colour numbers (0..15), row by row, as a PNG with the 16 display colours as its palette.
std::vector<uint8_t> EncodeIndexedPng(const std::vector<uint8_t>& colours, int width, int height);

}  // namespace talven::grabber
