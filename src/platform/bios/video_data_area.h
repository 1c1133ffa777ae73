#pragma once
#include <cstdint>

#include "platform/video/video.h"

namespace talven::platform {

// The video bytes of the BIOS data area (segment 0x40) as the adapter's current mode leaves them.
struct BiosVideoData {
  uint8_t mode = 0;      // 0040:0049, the BIOS video mode number
  uint16_t columns = 0;  // 0040:004A, text columns
  uint8_t last_row = 0;  // 0040:0084, text rows less one
};

// BIOS mode numbers of the modes the video plays.
inline constexpr uint8_t kBiosTextMode80x25 = 0x03;
inline constexpr uint8_t kBiosMode640x350 = 0x10;
inline constexpr uint8_t kBiosMode640x480 = 0x12;

BiosVideoData ReadBiosVideoData(const Video& video);

}  // namespace talven::platform
