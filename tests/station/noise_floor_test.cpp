#include "station/noise_floor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace talven::station {
namespace {

constexpr int64_t kPeriodUs = 600'000'000;  // ten-minute periods of one-second columns
constexpr int64_t kColumnUs = 1'000'000;
constexpr int kRows = 200;
constexpr int kWindowsPerColumn = 3;

struct PeriodSpec {
  double noise_db;
  bool carrier = false;  // a carrier 40 dB over the noise, three rows, over the period's first half
};

// A period of noise as the analysis gives it: each window's power in a bin spread exponentially about
// the noise's mean, three windows a column.
PeriodGrid NoisePeriod(int index, const PeriodSpec& spec, std::mt19937& random) {
  PeriodGrid grid(index * kPeriodUs, kPeriodUs, kColumnUs, kRows);
  std::exponential_distribution<float> spread(1.0F);
  const auto mean_power = static_cast<float>(std::pow(10.0, spec.noise_db / 10.0));
  std::vector<float> power(kRows);
  for (int column = 0; column < grid.Columns(); ++column) {
    for (int window = 0; window < kWindowsPerColumn; ++window) {
      for (float& bin : power) bin = mean_power * spread(random);
      if (spec.carrier && column < grid.Columns() / 2) {
        for (int row = 100; row < 103; ++row) power[static_cast<size_t>(row)] = mean_power * 1e4F;
      }
      grid.Add(grid.StartUs() + column * kColumnUs + (2 * window + 1) * kColumnUs / 6, power);
    }
  }
  return grid;
}

// The floor each period's picture is drawn with.
std::vector<double> FloorsOf(const std::vector<PeriodSpec>& periods) {
  std::mt19937 random(11);
  NoiseFloor floor(1.0);
  std::vector<double> floors;
  for (size_t index = 0; index < periods.size(); ++index) {
    floor.AddPeriod(NoisePeriod(static_cast<int>(index), periods[index], random));
    floors.push_back(*floor.FloorDb());
  }
  return floors;
}

TEST(NoiseFloorTest, FloorFollowsTheNoiseAcrossPeriodsAndNotTheSignal) {
  const PeriodSpec quiet{-60.0};
  const PeriodSpec loud{-50.0};
  const struct {
    std::string name;
    std::vector<PeriodSpec> periods;
    size_t reference;  // the floor the checked periods' are measured from
    size_t first_checked;
    double rise_db;  // expected of the checked periods' floors over the reference's
    double within_db;
  } cases[] = {
      {"steady noise", {quiet, quiet, quiet, quiet, quiet, quiet}, 0, 1, 0.0, 0.25},
      {"a strong carrier over half a period", {quiet, quiet, {-60.0, true}, quiet}, 1, 2, 0.0, 1.0},
      // Two or three periods after a 10 dB rise, the floor has followed it.
      {"the noise 10 dB up", {quiet, quiet, loud, loud, loud, loud}, 1, 4, 10.0, 1.0},
  };
  for (const auto& floor_case : cases) {
    const std::vector<double> floors = FloorsOf(floor_case.periods);
    for (size_t index = floor_case.first_checked; index < floors.size(); ++index) {
      EXPECT_NEAR(floors[index] - floors[floor_case.reference], floor_case.rise_db, floor_case.within_db)
          << floor_case.name << ", period " << index;
    }
  }
}

TEST(NoiseFloorTest, NoFloorBeforeAnyColumnAndTheKeptFloorGoesOn) {
  std::mt19937 random(3);
  NoiseFloor floor(1.0);
  EXPECT_FALSE(floor.FloorDb());
  PeriodGrid empty(0, kPeriodUs, kColumnUs, kRows);
  floor.AddPeriod(empty);
  EXPECT_FALSE(floor.FloorDb());
  floor.AddPeriod(NoisePeriod(0, {-60.0}, random));
  NoiseFloor resumed(1.0);
  resumed.Resume(floor.ToKeep());
  const PeriodGrid next = NoisePeriod(1, {-50.0}, random);
  floor.AddPeriod(next);
  resumed.AddPeriod(next);
  EXPECT_EQ(*resumed.FloorDb(), *floor.FloorDb());
}

}  // namespace
}  // namespace talven::station
