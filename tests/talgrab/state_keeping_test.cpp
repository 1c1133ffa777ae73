#include "talgrab/state_keeping.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "station/period_state.h"
#include "support/scratch_directory.h"

namespace talven::talgrab {
namespace {

constexpr double kRateHz = 12000.0;
constexpr int kPeriodMinutes = 1;
constexpr int64_t kPeriodUs = int64_t{kPeriodMinutes} * 60'000'000;
constexpr int64_t kStartUs = 1'772'359'200'000'000;  // 2026-03-01 10:00:00 UTC

// The live station's keeping, driven by its clock: the state file holds the period being filled as of
// the last tenth of the period, never a period already published.
class StateKeepingTest : public ::testing::Test {
 protected:
  // Feeds silence over [from_s, to_s) of the first period (further: of the next ones).
  void Feed(station::PeriodAssembly& assembly, double from_s, double to_s) {
    const std::vector<float> block(1200, 0.01F);
    for (double t = from_s; t < to_s - 1e-9; t += 0.1)
      assembly.Feed(block, static_cast<double>(kStartUs) + t * 1e6);
  }
  // The period the file holds, with its windows; none when there is no file.
  std::optional<std::pair<int64_t, uint64_t>> Kept() const {
    std::ifstream file(directory_.Path() / StateKeeping::kStateName, std::ios::binary);
    if (!file) return std::nullopt;
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const station::DecodedState state = station::DecodePeriodState(bytes, plan_, kPeriodUs);
    if (!state.grid) return std::make_pair(int64_t{-1}, uint64_t{0});
    uint64_t windows = 0;
    for (const uint32_t count : state.grid->Counts()) windows += count;
    return std::make_pair(state.grid->StartUs(), windows);
  }
  static int64_t At(double seconds) { return kStartUs + static_cast<int64_t>(seconds * 1e6); }

  testing::ScratchDirectory directory_;
  station::AnalysisPlan plan_ = *station::MakeAnalysisPlan({}, kRateHz).plan;
  grabber::AtomicFileWriter writer_;
  std::ostringstream errors_;
  std::vector<int64_t> published_;
};

TEST_F(StateKeepingTest, KeptEveryTenthAndNeverAPublishedPeriod) {
  StateKeeping state(directory_.Path(), plan_, kPeriodUs, writer_, errors_);
  std::optional<std::pair<int64_t, uint64_t>> when_handed_on;
  station::PeriodAssembly assembly(plan_, kPeriodMinutes, [&](const station::PeriodGrid& grid) {
    published_.push_back(grid.StartUs());
    state.PeriodHandedOn();
    when_handed_on = Kept();
  });
  state.TakeUp(assembly, At(0.0), [&](const station::PeriodGrid&) { FAIL() << "nothing to take up"; });
  Feed(assembly, 0.0, 5.0);
  state.KeepWhileRunning(assembly, At(5.0));
  EXPECT_FALSE(Kept()) << "kept before the first tenth";
  Feed(assembly, 5.0, 6.5);
  state.KeepWhileRunning(assembly, At(6.5));
  ASSERT_TRUE(Kept());
  EXPECT_EQ(Kept()->first, kStartUs);
  const uint64_t first_tenth = Kept()->second;
  EXPECT_GT(first_tenth, 3U);
  Feed(assembly, 6.5, 13.0);
  state.KeepWhileRunning(assembly, At(13.0));
  EXPECT_GT(Kept()->second, first_tenth);
  // Into the next period: the ended one is published and its state goes at once; the new one's
  // comes at the next look at the clock.
  Feed(assembly, 13.0, 62.0);
  ASSERT_EQ(published_.size(), 1U);
  EXPECT_FALSE(when_handed_on) << "the published period's state stayed";
  state.KeepWhileRunning(assembly, At(62.0));
  ASSERT_TRUE(Kept());
  EXPECT_EQ(Kept()->first, kStartUs + kPeriodUs);

  // Started again in the same period: taken up, the file stays its state until the next keeping.
  StateKeeping again(directory_.Path(), plan_, kPeriodUs, writer_, errors_);
  station::PeriodAssembly resumed(plan_, kPeriodMinutes, [](const station::PeriodGrid&) {});
  again.TakeUp(resumed, At(65.0), [&](const station::PeriodGrid&) { FAIL() << "not ended"; });
  ASSERT_NE(resumed.Current(), nullptr);
  EXPECT_EQ(resumed.Current()->StartUs(), kStartUs + kPeriodUs);
  EXPECT_TRUE(Kept());
  // Started after that period's end: published with what it has, once.
  for (int start = 0; start < 2; ++start) {
    StateKeeping later(directory_.Path(), plan_, kPeriodUs, writer_, errors_);
    station::PeriodAssembly fresh(plan_, kPeriodMinutes, [](const station::PeriodGrid&) {});
    later.TakeUp(fresh, At(130.0),
                 [&](const station::PeriodGrid& grid) { published_.push_back(grid.StartUs()); });
    EXPECT_EQ(fresh.Current(), nullptr);
  }
  EXPECT_EQ(published_, (std::vector<int64_t>{kStartUs, kStartUs + kPeriodUs}));
  EXPECT_FALSE(Kept());
  EXPECT_EQ(errors_.str(), "");
}

}  // namespace
}  // namespace talven::talgrab
