#include <gtest/gtest.h>

#include <vector>

#include "talgrab/live_inputs.h"

namespace talven::talgrab {
namespace {

constexpr double kRateHz = 48000.0;

// What a capture hands on: a read's samples, their last one in by the read's time.
struct Read {
  double at_s;
  size_t samples;
  int64_t missed_before = 0;
};

struct TimelineCase {
  const char* what;
  std::vector<Read> reads;
  // Where each read's first sample is placed, from the first read's.
  std::vector<double> placed_s;
};

class PlacedByCount : public testing::TestWithParam<TimelineCase> {};

TEST_P(PlacedByCount, ReadsAreWhereTheirSamplesWere) {
  PacketTimeline timeline(kRateHz);
  std::vector<double> placed_s;
  double first_us = 0.0;
  for (const Read& read : GetParam().reads) {
    if (read.missed_before > 0) timeline.Skip(read.missed_before);
    const double us = timeline.Place(read.samples, read.at_s * 1e6);
    if (placed_s.empty()) first_us = us;
    placed_s.push_back((us - first_us) / 1e6);
  }
  ASSERT_EQ(placed_s.size(), GetParam().placed_s.size());
  for (size_t i = 0; i < placed_s.size(); ++i) EXPECT_NEAR(placed_s[i], GetParam().placed_s[i], 1e-6) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Talgrab, PlacedByCount,
    testing::Values(
        // A quarter second a read, the reads a block late or early: placed end to end by the count,
        // never a new anchor for a read of many blocks.
        TimelineCase{"reads_of_many_blocks",
                     {{10.0, 14400}, {10.26, 12000}, {10.505, 12000}, {10.752, 12000}, {11.0, 12000}},
                     {0.0, 0.3, 0.55, 0.8, 1.05}},
        // The server stalled for a second: the next read starts anew at its true time, a gap before it.
        TimelineCase{"a_stall", {{10.0, 12000}, {10.25, 12000}, {11.5, 12000}}, {0.0, 0.25, 1.5}},
        // A hole the server reported: counted, so what follows stays at its time.
        TimelineCase{"a_hole", {{10.0, 12000}, {10.5, 12000, 12000}}, {0.0, 0.5}}),
    [](const testing::TestParamInfo<TimelineCase>& param_info) { return param_info.param.what; });

}  // namespace
}  // namespace talven::talgrab
