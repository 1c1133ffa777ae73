/*
 * Checks how AnalysisState derives its band parameters, converts the ready half of a capture ring
 * into a frame of samples, and steps its gain. FakeRing stands in for the capture source, so a
 * test fills the bytes, picks the ready half, calls ConvertHalfRing and looks at the frame with
 * its minimum and maximum. The gain tests need no ring data.
 */
#include "analysis/analysis_state.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace talven::analysis {
namespace {

// A ring of two halves whose bytes and ready offset are public, so that tests can set them
// directly between conversions.
class FakeRing : public HalfRingSource {
 public:
  FakeRing() : bytes_(2 * kFrameSize, 0) {}
  const uint8_t* CaptureRing() const override { return bytes_.data(); }
  uint16_t ReadyHalfOffset() const override { return ready_half_offset_; }

  std::vector<uint8_t> bytes_;
  uint16_t ready_half_offset_ = 0;
};

class AnalysisStateTest : public ::testing::Test {
 protected:
  AnalysisStateTest() { state_.ComputeAnalysisParameters(); }

  FakeRing ring_;
  // Declared after ring_ because it is constructed with a reference to it.
  AnalysisState state_{ring_};
};

TEST_F(AnalysisStateTest, ParametersSpreadTheBandOverTheRow) {
  EXPECT_EQ(state_.FrameSize(), 4096);
  EXPECT_EQ(state_.BinsPerHz(), 0.5f);
  EXPECT_EQ(state_.BandLowHz(), 250);
  EXPECT_EQ(state_.BandHighHz(), 1550);
  // At 0.5 bins per Hz, 250 Hz falls on bin 125 and 1550 Hz on bin 775. Both edges count, which
  // gives 775 - 125 + 1 = 651 bins over 640 pixels.
  EXPECT_EQ(state_.BandLowBin(), 125);
  EXPECT_EQ(state_.BandHighBin(), 775);
  EXPECT_EQ(state_.BandBins(), 651);
  EXPECT_EQ(state_.PixelsPerBin(), static_cast<float>(640.0 / 651.0));
  EXPECT_EQ(state_.PixelsPerBin(), 0.98310292f);
}

// The byte 128 becomes 128 - 100 = 28, so a silent frame is a constant 28 and not zero.
TEST_F(AnalysisStateTest, SilentHalfGivesTwentyEight) {
  std::fill(ring_.bytes_.begin(), ring_.bytes_.end(), uint8_t{128});
  state_.SetSampleOffset(kFrameSampleOffset);
  state_.ConvertHalfRing();
  for (double value : state_.SampleFrame()) ASSERT_EQ(value, 28.0);
  EXPECT_EQ(state_.FrameMin(), 28.0);
  EXPECT_EQ(state_.FrameMax(), 28.0);
}

TEST_F(AnalysisStateTest, ExtremeBytesGiveTheFullRange) {
  for (size_t i = 0; i < ring_.bytes_.size(); ++i) ring_.bytes_[i] = i % 2 == 0 ? 0 : 255;
  state_.SetSampleOffset(kFrameSampleOffset);
  state_.ConvertHalfRing();
  EXPECT_EQ(state_.SampleFrame()[0], -100.0);
  EXPECT_EQ(state_.SampleFrame()[1], 155.0);
  EXPECT_EQ(state_.FrameMin(), -100.0);
  EXPECT_EQ(state_.FrameMax(), 155.0);
}

TEST_F(AnalysisStateTest, ReadsTheReadyHalfOldestFirst) {
  for (int i = 0; i < kFrameSize; ++i) {
    ring_.bytes_[static_cast<size_t>(i)] = 7;
    ring_.bytes_[static_cast<size_t>(kFrameSize + i)] = static_cast<uint8_t>(100 + i % 50);
  }
  ring_.ready_half_offset_ = kFrameSize;
  state_.SetSampleOffset(kFrameSampleOffset);
  state_.ConvertHalfRing();
  for (int i = 0; i < kFrameSize; ++i) ASSERT_EQ(state_.SampleFrame()[static_cast<size_t>(i)], i % 50);
  EXPECT_EQ(state_.FrameMin(), 0.0);
  EXPECT_EQ(state_.FrameMax(), 49.0);

  // The second conversion must take up the new offset and start its minimum and maximum afresh: 7
  // - 100 = -93, and a maximum kept from the first frame would still be 49.
  ring_.ready_half_offset_ = 0;
  state_.ConvertHalfRing();
  EXPECT_EQ(state_.FrameMin(), -93.0);
  EXPECT_EQ(state_.FrameMax(), -93.0);
}

// The first half stays at 0 and would give -100, so a minimum and maximum of 100 show that the
// samples came from the second half alone.
TEST_F(AnalysisStateTest, OffsetPastTheRingReadsTheSecondHalf) {
  for (int i = 0; i < kFrameSize; ++i) ring_.bytes_[static_cast<size_t>(kFrameSize + i)] = 200;
  ring_.ready_half_offset_ = 6000;
  state_.ConvertHalfRing();
  EXPECT_EQ(state_.FrameMin(), 100.0);
  EXPECT_EQ(state_.FrameMax(), 100.0);
}

TEST_F(AnalysisStateTest, ClearSampleFrameZeroesEveryElement) {
  state_.SampleFrame().fill(-3.5);
  state_.ClearSampleFrame();
  for (double value : state_.SampleFrame()) ASSERT_EQ(value, 0.0);
}

TEST_F(AnalysisStateTest, GainStartsAt150) { EXPECT_EQ(state_.Gain(), kStartGain); }

struct GainStep {
  int16_t before;
  bool up;
  int16_t after;
};

class GainStepTest : public ::testing::TestWithParam<GainStep> {};

TEST_P(GainStepTest, OneKey) {
  FakeRing ring;
  AnalysisState state(ring);
  state.SetGain(GetParam().before);
  if (GetParam().up) {
    state.GainUp();
  } else {
    state.GainDown();
  }
  EXPECT_EQ(state.Gain(), GetParam().after);
}

// Down takes 15 above 100 and 5 from 100 on, so 101 gives 86 but 100 gives 95. A step that would
// end below 5 is not taken: 9 stays 9. Up adds 15 as long as the sum fits, so 32752 still reaches
// 32767.
INSTANTIATE_TEST_SUITE_P(Keys, GainStepTest,
                         ::testing::Values(GainStep{150, false, 135}, GainStep{105, false, 90},
                                           GainStep{101, false, 86}, GainStep{100, false, 95},
                                           GainStep{10, false, 5}, GainStep{5, false, 5},
                                           GainStep{9, false, 9}, GainStep{150, true, 165},
                                           GainStep{5, true, 20}, GainStep{32745, true, 32760},
                                           GainStep{32760, true, 32760}, GainStep{32752, true, 32767},
                                           // 32770 would not fit in 16 bits: no step.
                                           GainStep{32755, true, 32755}));

TEST(GainSequenceTest, DownFromTheStartThenAllTheWayUp) {
  FakeRing ring;
  AnalysisState state(ring);
  std::vector<int16_t> seen;
  for (int press = 0; press < 8; ++press) {
    state.GainDown();
    seen.push_back(state.Gain());
  }
  EXPECT_EQ(seen, (std::vector<int16_t>{135, 120, 105, 90, 85, 80, 75, 70}));
  // Thirteen presses lead from 70 to 5; the other seven must change nothing.
  for (int press = 0; press < 20; ++press) state.GainDown();
  EXPECT_EQ(state.Gain(), 5);

  // 85 is 10 above a multiple of 15: the climb from there ends at 32755, never past 32767.
  state.SetGain(85);
  for (int press = 0; press < 3000; ++press) {
    state.GainUp();
    // A 16-bit wrap would turn the gain negative, so this catches it at the press where it
    // happens.
    ASSERT_GT(state.Gain(), 0);
  }
  EXPECT_EQ(state.Gain(), 32755);

  state.SetGain(kStartGain);
  // 2174 presses lead from 150 to 32760, where another 15 would no longer fit.
  for (int press = 0; press < 3000; ++press) state.GainUp();
  EXPECT_EQ(state.Gain(), 32760);
}

}  // namespace
}  // namespace talven::analysis
