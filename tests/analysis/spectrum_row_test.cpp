/*
 * Tests how a transformed sample frame becomes one coloured row of the waterfall, read back pixel
 * by pixel from video page 0. The fixture fills the frame either with a sine put through the FFT
 * or with single spectrum values, a test calls DrawSpectrumRow, and then pixels, peak bin and peak
 * magnitude are checked. Smaller tests cover the mapping of bins to columns, the strided norm, and
 * the steps from magnitude to level to colour class.
 */
#include "analysis/spectrum_row.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <string_view>
#include <vector>

#include "analysis/analysis_state.h"
#include "analysis/real_fft.h"
#include "display/surface/surface.h"
#include "display/waterfall_geometry.h"
#include "platform/host_link/program_exit.h"
#include "platform/video/video.h"
#include "support/throwing_exit.h"
#include "support/tone_columns.h"

namespace talven::analysis {
namespace {

constexpr int kWaterfallTop = display::kWaterfallTop;
constexpr int kLastScreenRow = 349;

using talven::testing::ThrowingExit;

class NoRing : public HalfRingSource {
 public:
  const uint8_t* CaptureRing() const override { return bytes_.data(); }
  uint16_t ReadyHalfOffset() const override { return 0; }

 private:
  std::vector<uint8_t> bytes_ = std::vector<uint8_t>(2 * kFrameSize, 128);
};

// A 640x350 surface drawing into the waterfall window, as the frame cycle leaves it.
class SpectrumRowTest : public ::testing::Test {
 protected:
  SpectrumRowTest() {
    // The members, row_ included, are built before this body runs, so the row must read the
    // analysis parameters when it is used, not when it is constructed.
    analysis_.ComputeAnalysisParameters();
    surface_.OpenGraphics();
    surface_.SetDisplayMode(display::Surface::kMode640x350);
    surface_.SetDrawingWindow(0, kWaterfallTop, platform::Video::kGraphicsWidth - 1, kLastScreenRow, true);
  }

  // A sine exactly on bin k, transformed.
  void TransformedTone(int bin, double amplitude) {
    SampleFrameArray& frame = analysis_.SampleFrame();
    for (int t = 0; t < kFrameSize; ++t) {
      // Whole turns are dropped in integer arithmetic before the division, so the sine's argument
      // stays below one turn and loses no precision as bin * t grows.
      const long double turns = static_cast<long double>(bin * t % kFrameSize) / kFrameSize;
      frame[static_cast<size_t>(t)] =
          amplitude * static_cast<double>(std::sin(2 * std::numbers::pi_v<long double> * turns));
    }
    ASSERT_TRUE(fft_.RealFft(frame.data(), kFrameLog2Size));
  }
  // Gain x |X(k)| = magnitude, through the real part alone.
  void SetBinMagnitude(int bin, double magnitude) {
    analysis_.SampleFrame()[static_cast<size_t>(bin)] = magnitude / analysis_.Gain();
  }
  int RowPixel(int x) const {
    const int screen_row = kWaterfallTop + current_row_;
    return video_.PagePixels(0)[screen_row * platform::Video::kGraphicsWidth + x];
  }

  // Declaration order matters: analysis_ takes ring_, surface_ takes video_ and program_exit_, and
  // row_ takes analysis_ and surface_, so each must come after what it refers to.
  NoRing ring_;
  AnalysisState analysis_{ring_};
  SplitRadixFft fft_;
  // Set it before drawing and leave it until the pixels are read: tests pass it to
  // DrawSpectrumRow, and RowPixel adds it to the window's top.
  int16_t current_row_ = 0;  // the waterfall row the frame draws
  platform::Video video_;
  ThrowingExit program_exit_;
  display::Surface surface_{video_, program_exit_, [](std::string_view) {}};
  SpectrumRow row_{analysis_, surface_};
};

struct ToneCase {
  int bin;
  double amplitude;
  int level_class;
};

class ToneRowTest : public SpectrumRowTest, public ::testing::WithParamInterface<ToneCase> {};

TEST_P(ToneRowTest, ToneOnABinLightsItsColumnInItsClassColour) {
  const ToneCase& tone = GetParam();
  current_row_ = 7;
  TransformedTone(tone.bin, tone.amplitude);
  row_.DrawSpectrumRow(current_row_);

  const int column = row_.ColumnOf(tone.bin);
  // The whole row is checked, so a tone that spilled into neighbouring columns would fail too.
  for (int x = 0; x < platform::Video::kGraphicsWidth; ++x) {
    const int want = x == column ? kStartLevelColours[static_cast<size_t>(tone.level_class)] : 0;
    ASSERT_EQ(RowPixel(x), want) << "column " << x;
  }
  EXPECT_EQ(row_.PeakBin(), tone.bin);
}

// Gain 150: amplitude 1 is level 75 (cyan), 10 is 750 (green), 50 is 3750 (white).
INSTANTIATE_TEST_SUITE_P(Amplitudes, ToneRowTest,
                         ::testing::Values(ToneCase{500, 1.0, 4}, ToneCase{500, 10.0, 10},
                                           ToneCase{500, 50.0, 15}, ToneCase{125, 10.0, 10},
                                           ToneCase{775, 1.0, 4}, ToneCase{300, 50.0, 15}));

TEST_F(SpectrumRowTest, ToneColumnsSpanTheRow) {
  EXPECT_EQ(row_.ColumnOf(125), 0);
  // The band's 650 bin steps are spread over 639 column steps, so bin 500 lies at 375 x 639 / 650
  // = 368.65, which rounds to 369.
  EXPECT_EQ(row_.ColumnOf(500), 369);
  EXPECT_EQ(row_.ColumnOf(775), 639);
}

// The tests' one way to a tone's column agrees with the row: the band's edges and 1000 Hz.
TEST(ToneColumnTest, TonesLandInTheColumnsOfTheirBins) {
  // A bin is 2 Hz wide, so 250 Hz is bin 125 and 1550 Hz is bin 775.
  EXPECT_EQ(talven::testing::ToneColumn(250.0), 0);
  EXPECT_EQ(talven::testing::ToneColumn(1000.0), 369);
  EXPECT_EQ(talven::testing::ToneColumn(1550.0), 639);
}

TEST_F(SpectrumRowTest, ElevenColumnsTakeTwoBinsAndEveryColumnOne) {
  std::map<int, int> bins_per_column;
  for (int k = analysis_.BandLowBin(); k <= analysis_.BandHighBin(); ++k) ++bins_per_column[row_.ColumnOf(k)];
  std::vector<int> doubled;
  for (const auto& [column, bins] : bins_per_column) {
    if (bins == 2) doubled.push_back(column);
    EXPECT_LE(bins, 2);
  }
  // All 640 columns must appear as keys, so none is left without a bin; the 651 bins then leave 11
  // columns with a second one.
  EXPECT_EQ(bins_per_column.size(), 640u);
  EXPECT_EQ(doubled, (std::vector<int>{29, 87, 145, 204, 262, 320, 378, 436, 495, 553, 611}));
}

// The pixel shows the higher bin even when the lower one is much stronger, while the peak is
// searched over bins and so still finds 154.
TEST_F(SpectrumRowTest, HigherBinOfADoubledColumnWins) {
  ASSERT_EQ(row_.ColumnOf(154), 29);
  ASSERT_EQ(row_.ColumnOf(155), 29);
  SetBinMagnitude(154, 3000.0);  // class 12
  SetBinMagnitude(155, 22.0);    // class 1
  row_.DrawSpectrumRow(current_row_);
  EXPECT_EQ(RowPixel(29), kStartLevelColours[1]);
  EXPECT_EQ(row_.PeakBin(), 154);
}

TEST_F(SpectrumRowTest, SilenceBlackensTheWholeRowAndKeepsThePeak) {
  TransformedTone(640, 10.0);
  row_.DrawSpectrumRow(current_row_);
  ASSERT_EQ(row_.PeakBin(), 640);

  current_row_ = 3;
  // Row 3 is painted in colour 7 first, so black pixels afterwards prove that the row was drawn
  // over and not merely left empty.
  surface_.SetFill(display::Surface::kFillSolid, 7);
  surface_.FillBox(0, 3, platform::Video::kGraphicsWidth - 1, 3);
  // A constant signal has only a bin 0 component, which lies below the band, so the bins that are
  // drawn are all zero.
  analysis_.SampleFrame().fill(28.0);
  ASSERT_TRUE(fft_.RealFft(analysis_.SampleFrame().data(), kFrameLog2Size));
  row_.DrawSpectrumRow(current_row_);
  for (int x = 0; x < platform::Video::kGraphicsWidth; ++x) ASSERT_EQ(RowPixel(x), 0) << x;
  // With no bin above zero the peak bin stays at the previous row's 640, though the peak magnitude
  // falls to 0.
  EXPECT_EQ(row_.PeakBin(), 640);
  EXPECT_EQ(row_.PeakMagnitude(), 0.0);
}

// The higher of the two equal bins is set first to show that the order of writing does not matter.
// Bin 200 is lower still but one short of the maximum, so it must not win.
TEST_F(SpectrumRowTest, EqualMaximaGiveTheLowerBin) {
  SetBinMagnitude(700, 900.0);
  SetBinMagnitude(300, 900.0);
  SetBinMagnitude(200, 899.0);
  row_.DrawSpectrumRow(current_row_);
  EXPECT_EQ(row_.PeakBin(), 300);
  EXPECT_EQ(row_.PeakMagnitude(), 900.0);
}

TEST_F(SpectrumRowTest, RowIsDrawnAtCurrentRowOfTheWaterfall) {
  current_row_ = 0;
  SetBinMagnitude(500, 3000.0);
  row_.DrawSpectrumRow(current_row_);
  const int column = row_.ColumnOf(500);
  EXPECT_EQ(video_.PagePixels(0)[kWaterfallTop * platform::Video::kGraphicsWidth + column],
            kStartLevelColours[12]);
  // The screen row just above the window must stay untouched when waterfall row 0 is drawn.
  EXPECT_EQ(video_.PagePixels(0)[(kWaterfallTop - 1) * platform::Video::kGraphicsWidth + column], 0);
}

TEST_F(SpectrumRowTest, MagnitudeTakesRealAndImaginaryParts) {
  analysis_.SetGain(10);
  analysis_.SampleFrame()[400] = 3.0;
  // The transform keeps the real part of bin k at index k and the imaginary part at kFrameSize -
  // k, so the result is 10 x sqrt(9 + 16) = 50.
  analysis_.SampleFrame()[kFrameSize - 400] = -4.0;
  EXPECT_EQ(row_.BinMagnitude(400), 50.0);
}

TEST(StridedNormTest, SumsSquaresOfSpacedElements) {
  const std::vector<double> values = {3.0, 99.0, 99.0, 4.0, 99.0, 99.0, 12.0};
  // The arguments are the stride and then the count: stride 3 picks 3, 4 and 12 and skips the 99s,
  // giving sqrt(169) = 13.
  EXPECT_EQ(StridedNorm(values.data(), 3, 3), 13.0);
  EXPECT_EQ(StridedNorm(values.data(), 3, 0), 0.0);
  // Squares beyond the binary64 range still sum in extended precision.
  const std::vector<double> huge = {3e200, 4e200};
  EXPECT_DOUBLE_EQ(StridedNorm(huge.data(), 1, 2), 5e200);
}

struct LevelCase {
  double magnitude;
  int16_t level;
  int level_class;
};

class LevelTest : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LevelTest, MagnitudeToLevelToClass) {
  EXPECT_EQ(LevelOf(GetParam().magnitude), GetParam().level);
  EXPECT_EQ(LevelClassOf(GetParam().level), GetParam().level_class);
}

// Levels round half to even, so 20.5 gives 20 but 21.5 gives 22. A magnitude of 32656 or more, or
// NaN, gives the fixed level 3600, while 32655.5 still rounds normally to 32656. A class includes
// its upper bound: 30 is class 1 and 31 is class 2.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, LevelTest,
    ::testing::Values(LevelCase{0.0, 0, 0}, LevelCase{20.0, 20, 0}, LevelCase{20.5, 20, 0},
                      LevelCase{21.5, 22, 1}, LevelCase{21.0, 21, 1}, LevelCase{30.0, 30, 1},
                      LevelCase{31.0, 31, 2}, LevelCase{75.0, 75, 4}, LevelCase{76.0, 76, 5},
                      LevelCase{250.0, 250, 8}, LevelCase{250.5, 250, 8}, LevelCase{251.0, 251, 9},
                      LevelCase{750.0, 750, 10}, LevelCase{3500.0, 3500, 14}, LevelCase{3500.5, 3500, 14},
                      LevelCase{3501.0, 3501, 15}, LevelCase{3750.0, 3750, 15}, LevelCase{32655.4, 32655, 15},
                      LevelCase{32655.5, 32656, 15}, LevelCase{32656.0, 3600, 15}, LevelCase{1e9, 3600, 15},
                      LevelCase{std::nan(""), 3600, 15}));

}  // namespace
}  // namespace talven::analysis
