#include "audio/sample_format.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace talven::platform {
namespace {

TEST(SampleFormatTest, ScalesRoundsAndClampsTheSameInBlocksAndAlone) {
  struct Case {
    float sample;
    uint8_t expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {0.0f, 128},        {1.0f, 255},        {-1.0f, 1},          {2.0f, 255},
      {-2.0f, 0},         {inf, 255},         {-inf, 0},           {nan, 0},
      {-nan, 0},          {0.5f / 127, 129},  // a half rounds up
      {-0.5f / 127, 128}, {0.49f / 127, 128}, {-0.51f / 127, 127}, {0.25f, 160},
      {-0.25f, 96},
  };
  // Each case at every place of a block of sixteen and in the tail after it.
  for (size_t at = 0; at < 20; ++at) {
    for (const Case& c : cases) {
      std::vector<float> samples(20, 0.0f);
      samples[at] = c.sample;
      std::vector<uint8_t> out(samples.size());
      FullScaleToUnsigned8(samples, out.data());
      EXPECT_EQ(out[at], c.expected) << "sample " << c.sample << " at " << at;
      EXPECT_EQ(out[(at + 1) % out.size()], 128);
    }
  }
}

}  // namespace
}  // namespace talven::platform
