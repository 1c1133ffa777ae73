/*
 * Checks that a period's columns are placed by the time of the input and not by how much arrived,
 * and that a period kept across a restart is taken up again or refused with a reason. Feed makes a
 * keyed sine in timed blocks, PeriodAssembly turns them into a PeriodGrid, and the keep_ callback
 * collects the grid when its period ends. The last test works on the encoded bytes, where both the
 * period state and the history must match the plan and period length they are decoded with.
 */
#include "station/period_assembly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <numbers>
#include <string_view>
#include <vector>

#include "station/period_state.h"

namespace talven::station {
namespace {

constexpr double kRateHz = 12000.0;
constexpr double kCarrierHz = 1111.1;
constexpr int64_t kPeriodStartUs = 1'772'359'200'000'000;  // 2026-03-01 10:00:00 UTC
constexpr int kPeriodMinutes = 10;

// Feeds [from_s, to_s) of the period in 0.1 s blocks: a carrier keyed on where `on` says.
void Feed(PeriodAssembly& assembly, double from_s, double to_s, const std::function<bool(double)>& on) {
  constexpr int kBlock = 1200;
  std::vector<float> block(kBlock);
  // The steps of 0.1 add up with rounding error; without the 1e-9, a t just under to_s would feed
  // one block too many.
  for (double t = from_s; t < to_s - 1e-9; t += kBlock / kRateHz) {
    for (int i = 0; i < kBlock; ++i) {
      // Time counts from the period's start, not the block's, so the sine runs on smoothly from
      // block to block.
      const double time = t + i / kRateHz;
      block[static_cast<size_t>(i)] =
          on(time) ? 0.1F * static_cast<float>(std::sin(2.0 * std::numbers::pi * kCarrierHz * time)) : 0.0F;
    }
    // The time in microseconds is about 1.8e15, below 2^53, so a double still holds whole
    // microseconds exactly.
    assembly.Feed(block, static_cast<double>(kPeriodStartUs) + t * 1e6);
  }
}

class PeriodAssemblyTest : public ::testing::Test {
 protected:
  AnalysisPlan plan_ = *MakeAnalysisPlan({}, kRateHz).plan;
  std::vector<PeriodGrid> ended_;
  PeriodAssembly::PeriodEnded keep_ = [this](const PeriodGrid& grid) { ended_.push_back(grid); };
  // Grid rows count from the plan's first bin, so the bin nearest the carrier is moved down by
  // first_bin.
  int CarrierRow() const {
    return static_cast<int>(std::lround(kCarrierHz / plan_.bin_hz)) - plan_.first_bin;
  }
  // Whether the column has the carrier, well over the silence around it.
  bool Lit(const PeriodGrid& grid, int column) const {
    // HasData is asked first, so a column without data counts as unlit and its power is not read.
    return grid.HasData(column) && grid.MeanPower(column, CarrierRow()) > 1e-3;
  }
};

TEST_F(PeriodAssemblyTest, GapIsMarkedAtItsTimeAndLaterColumnsStayInPlace) {
  PeriodAssembly assembly(plan_, kPeriodMinutes, keep_);
  const auto keyed = [](double t) { return (t >= 50.0 && t < 60.0) || (t >= 150.0 && t < 160.0); };
  Feed(assembly, 0.0, 100.0, keyed);
  // 30 s missing from the input (a server restart, an overrun): the next block comes 30 s late.
  Feed(assembly, 130.0, 200.0, keyed);
  // Input stops at 200 s of 600, so the period has to be ended by hand before its grid reaches
  // ended_.
  assembly.Finish();
  ASSERT_EQ(ended_.size(), 1U);
  const PeriodGrid& grid = ended_[0];
  // No window could be centred less than half a window from either side of the gap.
  for (int column = 101; column < 130; ++column) EXPECT_FALSE(grid.HasData(column)) << column;
  EXPECT_TRUE(grid.HasData(97));
  EXPECT_TRUE(grid.HasData(133));
  // The keyed carrier after the gap lands on its own columns, within one column at each end.
  for (const int first : {50, 150}) {
    EXPECT_FALSE(Lit(grid, first - 2)) << first;
    // For the second keying this means columns 151 to 158. Had columns been counted by blocks
    // received, the missing 30 s would have put it near 120.
    for (int column = first + 1; column < first + 9; ++column) EXPECT_TRUE(Lit(grid, column)) << column;
    EXPECT_FALSE(Lit(grid, first + 11)) << first;
  }
  EXPECT_FALSE(grid.HasData(250));
}

TEST_F(PeriodAssemblyTest, RestartInsideThePeriodGivesOnePictureWithBothParts) {
  const auto always = [](double) { return true; };
  std::vector<uint8_t> kept;
  {
    // The inner scope ends the first assembly, so the kept bytes are all that the second is given
    // of it, as in a restart.
    PeriodAssembly before(plan_, kPeriodMinutes, keep_);
    Feed(before, 0.0, 200.0, always);
    before.Break();
    kept = EncodePeriodState(*before.Current(), plan_).Joined();
  }
  PeriodAssembly after(plan_, kPeriodMinutes, keep_);
  DecodedState state = DecodePeriodState(kept, plan_, after.PeriodUs());
  ASSERT_TRUE(state.grid) << state.why_not;
  after.Resume(std::move(state.grid));
  Feed(after, 300.0, 600.0, always);
  // No block reaches past 600 s; the clock, 10 s beyond the end, tells the assembly that the
  // period is over.
  after.ClockAt(kPeriodStartUs + 600'000'000 + 10'000'000);
  ASSERT_EQ(ended_.size(), 1U);
  const PeriodGrid& grid = ended_[0];
  EXPECT_TRUE(Lit(grid, 10));
  EXPECT_TRUE(Lit(grid, 197));
  for (int column = 200; column < 300; ++column) EXPECT_FALSE(grid.HasData(column)) << column;
  EXPECT_TRUE(Lit(grid, 303));
  EXPECT_TRUE(Lit(grid, 598));
}

TEST_F(PeriodAssemblyTest, StateOfOtherSettingsOrDamagedIsRefused) {
  PeriodAssembly assembly(plan_, kPeriodMinutes, keep_);
  Feed(assembly, 0.0, 20.0, [](double) { return true; });
  const std::vector<uint8_t> kept = EncodePeriodState(*assembly.Current(), plan_).Joined();
  std::vector<uint8_t> damaged = kept;
  damaged[damaged.size() / 2] ^= 0x40;
  const std::vector<uint8_t> cut(kept.begin(), kept.end() - 100);
  AnalysisRequest finer;
  finer.resolution_hz = 0.25;
  const AnalysisPlan other = *MakeAnalysisPlan(finer, kRateHz).plan;
  const struct {
    std::vector<uint8_t> bytes;
    AnalysisPlan plan;
    int period_minutes;
    std::string why_not;
  } cases[] = {
      {kept, plan_, kPeriodMinutes, ""},
      {damaged, plan_, kPeriodMinutes, "damaged"},
      {cut, plan_, kPeriodMinutes, "damaged"},
      {{}, plan_, kPeriodMinutes, "damaged"},
      {kept, other, kPeriodMinutes, "made with other settings"},
      {kept, plan_, 5, "made with other settings"},
  };
  for (const auto& state_case : cases) {
    // The period is widened to int64_t before the multiplication: 10 minutes make 600,000,000 us,
    // but from 36 minutes on the product would overflow a 32-bit int.
    const DecodedState state =
        DecodePeriodState(state_case.bytes, state_case.plan, int64_t{state_case.period_minutes} * 60'000'000);
    EXPECT_EQ(state.why_not, state_case.why_not);
    EXPECT_EQ(state.grid != nullptr, state_case.why_not.empty());
  }

  // The history (the level and the stack's periods) alike; a file of another version is one of other
  // settings, and neither file is taken for the other.
  const int64_t period_us = assembly.PeriodUs();
  const std::deque<PeriodGrid> stacked{*assembly.Current(), *assembly.Current()};
  const std::vector<uint8_t> history =
      EncodeHistory(kPeriodStartUs, {-93.5, 600.0}, stacked, plan_, period_us).Joined();
  // The next version's file, whole: its checksum made anew (FNV-1a, as the files have it).
  std::vector<uint8_t> next_version(history.begin(), history.end() - sizeof(uint64_t));
  // The version digit follows the 16 characters of the file's opening text, so it stands at index
  // 16.
  next_version[std::string_view("talgrab history ").size()] = '2';
  // The checksum must fit the changed bytes; with the old one the file would count as damaged, and
  // the version would not be what is tested.
  uint64_t checksum = 0xCBF29CE484222325ULL;
  for (const uint8_t byte : next_version) checksum = (checksum ^ byte) * 0x100000001B3ULL;
  for (size_t shift = 0; shift < 64; shift += 8)
    next_version.push_back(static_cast<uint8_t>(checksum >> shift));
  const struct {
    std::vector<uint8_t> bytes;
    int period_minutes;
    std::string why_not;
  } history_cases[] = {
      {history, kPeriodMinutes, ""},
      {std::vector<uint8_t>(history.begin(), history.end() - 1), kPeriodMinutes, "damaged"},
      {kept, kPeriodMinutes, "damaged"},
      {history, 5, "made with other settings"},
      {next_version, kPeriodMinutes, "made with other settings"},
  };
  for (const auto& history_case : history_cases) {
    const DecodedHistory decoded =
        DecodeHistory(history_case.bytes, plan_, int64_t{history_case.period_minutes} * 60'000'000);
    EXPECT_EQ(decoded.why_not, history_case.why_not);
    EXPECT_EQ(decoded.history.has_value(), history_case.why_not.empty());
  }
  const DecodedHistory decoded = DecodeHistory(history, plan_, period_us);
  ASSERT_TRUE(decoded.history);
  EXPECT_EQ(decoded.history->last_start_us, kPeriodStartUs);
  EXPECT_EQ(decoded.history->floor.floor_db, -93.5);
  ASSERT_EQ(decoded.history->stacked.size(), 2U);
  EXPECT_TRUE(std::equal(decoded.history->stacked[1].Sums().begin(), decoded.history->stacked[1].Sums().end(),
                         stacked[1].Sums().begin()));
}

}  // namespace
}  // namespace talven::station
