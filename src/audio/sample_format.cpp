#include "audio/sample_format.h"

#include <algorithm>

#include "audio/audio_source.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace talven::platform {

namespace {

constexpr float kScale = 127.0f;
constexpr float kRoundedSilence = static_cast<float>(AudioSource::kSilence) + 0.5f;
constexpr float kJustBelowTop = 255.99f;

// In single precision without a library call: adding one half to the clamped, non-negative value and
// truncating rounds it. In this order a NaN becomes 0, never a cast of NaN.
uint8_t OneToUnsigned8(float sample) {
  return static_cast<uint8_t>(std::max(0.0f, std::min(kScale * sample + kRoundedSilence, kJustBelowTop)));
}

}  // namespace

void FullScaleToUnsigned8(std::span<const float> samples, uint8_t* out) {
  const float* const in = samples.data();
  const size_t count = samples.size();
  size_t i = 0;
#if defined(__SSE2__)
  // Sixteen at a time, with the same results: the lower clamp comes first here, since it is the one
  // whose instruction turns a NaN into its second operand, 0.
  const __m128 scale = _mm_set1_ps(kScale);
  const __m128 offset = _mm_set1_ps(kRoundedSilence);
  const __m128 bottom = _mm_setzero_ps();
  const __m128 top = _mm_set1_ps(kJustBelowTop);
  constexpr size_t kBlock = 16;
  for (; i + kBlock <= count; i += kBlock) {
    __m128i whole[4];
    for (size_t quarter = 0; quarter < 4; ++quarter) {
      const __m128 scaled = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(in + i + 4 * quarter), scale), offset);
      whole[quarter] = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(scaled, bottom), top));
    }
    const __m128i bytes =
        _mm_packus_epi16(_mm_packs_epi32(whole[0], whole[1]), _mm_packs_epi32(whole[2], whole[3]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
  }
#endif
  for (; i < count; ++i) out[i] = OneToUnsigned8(in[i]);
}

}  // namespace talven::platform
