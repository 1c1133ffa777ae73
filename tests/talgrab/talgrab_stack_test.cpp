#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>

#include "station/analysis_plan.h"
#include "station/period_assembly.h"
#include "station/stacked_periods.h"
#include "support/scratch_directory.h"
#include "talgrab/station_recordings.h"

namespace talven::talgrab {
namespace {

constexpr int kRateHz = 12000;
constexpr double kCarrierHz = 1111.1;
constexpr int64_t kStartUs = 1'772'359'200'000'000;  // 2026-03-01 10:00:00 UTC
constexpr int kFirstOnColumn = 21;                   // keyed on from 20 s to 40 s of every minute
constexpr int kLastOnColumn = 38;

// The signal-to-noise ratio of the carrier's row over the columns it is keyed in: how far the row's
// mean power stands above the mean of the other rows, in standard deviations of their means.
double RowSnr(const station::PeriodGrid& grid, int carrier_row) {
  const auto row_mean = [&](int row) {
    double sum = 0.0;
    for (int column = kFirstOnColumn; column <= kLastOnColumn; ++column) sum += grid.MeanPower(column, row);
    return sum / (kLastOnColumn - kFirstOnColumn + 1);
  };
  double sum = 0.0;
  double squares = 0.0;
  int count = 0;
  for (int row = 0; row < grid.Rows(); ++row) {
    if (std::abs(row - carrier_row) <= 3) continue;
    const double mean = row_mean(row);
    sum += mean;
    squares += mean * mean;
    ++count;
  }
  const double noise_mean = sum / count;
  return (row_mean(carrier_row) - noise_mean) / std::sqrt(squares / count - noise_mean * noise_mean);
}

// A carrier some 9 dB under the noise in its bin, keyed on for the same 20 s of every minute: lost in
// one picture, plain in the stack of six, whose noise spreads about 1/sqrt(6) as wide.
TEST(TalgrabStackTest, WeakRepeatingSignalStandsOutInTheStack) {
  testing::ScratchDirectory directory;
  const std::string recording = (directory.Path() / "weak.wav").string();
  testing::TestNoise noise(0.1F);
  const auto signal = [&](double t) {
    const double second = std::fmod(t, 60.0);
    return noise() + (second >= 20.0 && second < 40.0 ? testing::Carrier(kCarrierHz, t, 0.0006F) : 0.0F);
  };
  testing::WriteRecording(recording, kRateHz, 360.0, signal);

  // The power itself, as the program stacks it.
  const station::AnalysisPlan plan = *station::MakeAnalysisPlan({}, kRateHz).plan;
  std::deque<station::PeriodGrid> periods;
  station::PeriodAssembly assembly(plan, 1,
                                   [&](const station::PeriodGrid& grid) { periods.push_back(grid); });
  testing::TestNoise same_noise(0.1F);
  noise = same_noise;
  std::vector<float> samples(360 * kRateHz);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = signal(static_cast<double>(i) / kRateHz);
  assembly.Feed(samples, static_cast<double>(kStartUs));
  assembly.Finish();
  ASSERT_EQ(periods.size(), 6U);
  const int carrier_row = static_cast<int>(std::lround(kCarrierHz / plan.bin_hz)) - plan.first_bin;
  // One picture's, as the middle of the six: each alone is a draw of the noise.
  std::vector<double> singles;
  singles.reserve(periods.size());
  for (const station::PeriodGrid& grid : periods) singles.push_back(RowSnr(grid, carrier_row));
  std::sort(singles.begin(), singles.end());
  const double single = (singles[2] + singles[3]) / 2.0;
  const double stacked = RowSnr(station::StackPeriods(periods).grid, carrier_row);
  RecordProperty("single_snr", std::to_string(single));
  RecordProperty("stacked_snr", std::to_string(stacked));
  EXPECT_LT(single, 2.0) << "single " << single << ", stacked " << stacked;
  EXPECT_GT(stacked, 2.0 * single) << "single " << single << ", stacked " << stacked;
  EXPECT_GT(stacked, 3.0) << "single " << single << ", stacked " << stacked;

  // The program writes the stack beside the pictures.
  const testing::TalgrabRun run =
      testing::RunTalgrab({"--input", recording, "--start", "2026-03-01 10:00:00", "--dir",
                           directory.Path().string(), "--period", "1", "--stack", "6"});
  ASSERT_EQ(run.exit_code, 0) << run.errors;
  EXPECT_TRUE(std::filesystem::exists(directory.Path() / "stack.png"));
}

// The history file carries the stack's periods and the level from one run to the next: a recording
// turned into pictures in two runs, split at a period's end, gives the pictures and the stack of one
// run. The parts overlap by half a window each way, so that each run has the windows of its own
// periods whole, and the analysis runs at the recording's rate (0.5 Hz bins at 6 kHz: no conversion,
// whose first samples would differ).
TEST(TalgrabStackTest, StackAndLevelGoOnAcrossRuns) {
  constexpr int kRate = 6000;
  constexpr int kSplitS = 180;
  testing::ScratchDirectory directory;
  testing::TestNoise noise(0.1F);
  std::vector<float> samples(360 * kRate);
  for (size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    // A carrier keyed on for 20 s of each minute, and the noise rising in the fifth minute.
    samples[i] = (t >= 240.0 ? 2.0F : 1.0F) * noise() +
                 (std::fmod(t, 60.0) < 20.0 ? testing::Carrier(kCarrierHz, t, 0.002F) : 0.0F);
  }
  const auto write_part = [&](const std::string& name, double from_s, double to_s) {
    std::string path = (directory.Path() / name).string();
    testing::WriteRecording(path, kRate, to_s - from_s, [&](double t) {
      return samples[static_cast<size_t>(std::llround((from_s + t) * kRate))];
    });
    return path;
  };
  const std::string whole = write_part("whole.wav", 0.0, 360.0);
  const std::string first = write_part("first.wav", 0.0, kSplitS + 1.0);
  const std::string second = write_part("second.wav", kSplitS - 1.0, 360.0);
  const auto batch = [&](const std::string& recording, const std::string& start, const std::string& into) {
    std::filesystem::create_directories(directory.Path() / into);
    const testing::TalgrabRun run = testing::RunTalgrab({"--input", recording, "--start", start, "--dir",
                                                         (directory.Path() / into).string(), "--period", "1",
                                                         "--resolution", "0.5", "--stack", "6"});
    EXPECT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
  };
  batch(whole, "2026-03-01 10:00:00", "one");
  batch(first, "2026-03-01 10:00:00", "two");
  EXPECT_FALSE(std::filesystem::exists(directory.Path() / "two/20260301-1003Z.png"));
  batch(second, "2026-03-01 10:02:59", "two");
  for (const std::string name : {"stack.png", "20260301-1003Z.png", "20260301-1005Z.png"}) {
    EXPECT_TRUE(directory.ReadFile("one/" + name) == directory.ReadFile("two/" + name)) << name;
  }
}

}  // namespace
}  // namespace talven::talgrab
