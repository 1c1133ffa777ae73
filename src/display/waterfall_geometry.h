#pragma once
#include <cstdint>

#include "platform/video/video.h"

namespace talven::display {

// Where the waterfall lies on the screen: the top area above it, its rows below, to the bottom of the
// screen in either mode. Waterfall row 0 is screen row kWaterfallTop.
inline constexpr int16_t kWaterfallTop = 60;
inline constexpr int16_t kTopAreaBottom = kWaterfallTop - 1;
inline constexpr int16_t kNormalScreenHeight = platform::Video::kHeight640x350;
inline constexpr int16_t kHiResScreenHeight = platform::Video::kHeight640x480;
inline constexpr int16_t kScreenRight = 639;

}  // namespace talven::display
