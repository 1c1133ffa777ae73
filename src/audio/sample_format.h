#pragma once
#include <cstdint>
#include <span>

namespace talven::platform {

// Full-scale float samples (-1..1) as the card's unsigned 8-bit ones: scaled by 127 about the silence
// level 128, rounded, clamped to 0..255; a NaN becomes 0. `out` holds samples.size() bytes.
void FullScaleToUnsigned8(std::span<const float> samples, uint8_t* out);

}  // namespace talven::platform
