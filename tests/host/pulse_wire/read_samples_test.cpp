#include "host/pulse_wire/read_samples.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace talven::host::wire {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes AsBytes(const std::vector<float>& samples) {
  Bytes bytes(samples.size() * sizeof(float));
  std::memcpy(bytes.data(), samples.data(), bytes.size());
  return bytes;
}

struct HandedRun {
  std::vector<float> samples;
  int64_t missed;
  int64_t arrival_us;
  bool operator==(const HandedRun&) const = default;
};

std::vector<HandedRun> HandOn(ReadSamples& read, int64_t last_us, double rate_hz) {
  std::vector<HandedRun> runs;
  read.HandOn(last_us, rate_hz, [&](std::span<const float> samples, int64_t missed, int64_t arrival_us) {
    runs.push_back({std::vector<float>(samples.begin(), samples.end()), missed, arrival_us});
  });
  return runs;
}

// The server cuts a long block at its own size, which need not fall between samples: cut anywhere,
// the samples come out whole and in order.
TEST(ReadSamples, ASampleSplitBetweenBlocksIsPutTogether) {
  const std::vector<float> samples = {0.5F, -1.0F, 0.25F, 3.0F, -0.125F};
  const Bytes bytes = AsBytes(samples);
  for (size_t first_cut = 0; first_cut <= bytes.size(); ++first_cut) {
    for (size_t second_cut = first_cut; second_cut <= bytes.size(); ++second_cut) {
      ReadSamples read;
      const std::span<const uint8_t> all(bytes);
      read.AddBlock(all.subspan(0, first_cut), 0);
      read.AddBlock(all.subspan(first_cut, second_cut - first_cut), 0);
      read.AddBlock(all.subspan(second_cut), 0);
      ASSERT_EQ(HandOn(read, 1'000'000, 4.0), (std::vector<HandedRun>{{samples, 0, 1'000'000}}))
          << first_cut << " " << second_cut;
    }
  }
}

// Each run ends when its last sample came in at the latest: the read's time less the samples after
// it; a hole is handed on between the runs it parts.
TEST(ReadSamples, RunsAreStampedBackFromTheRead) {
  ReadSamples read;
  read.AddBlock(AsBytes({1, 2, 3, 4}), 0);
  read.AddBlock(AsBytes({5, 6}), 10);
  read.AddBlock(AsBytes({7, 8}), 0);
  EXPECT_EQ(read.LargestBlock(), 4U);
  const int64_t last_us = 5'000'000;
  // At 4 samples a second, each sample is 250 ms.
  EXPECT_EQ(HandOn(read, last_us, 4.0), (std::vector<HandedRun>{{{1, 2, 3, 4}, 0, last_us - 1'000'000},
                                                                {{}, 10, last_us - 1'000'000},
                                                                {{5, 6, 7, 8}, 0, last_us}}));
  EXPECT_EQ(read.Count(), 0U);
  EXPECT_TRUE(HandOn(read, last_us, 4.0).empty());
}

}  // namespace
}  // namespace talven::host::wire
