/*
 * Reduces each column with data to one low percentile in dB and folds it into a running mean that
 * lasts from one period to the next.
 */
#include "station/noise_floor.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "station/level_scale.h"

namespace talven::station {

NoiseFloor::NoiseFloor(double column_seconds)
    : most_columns_(std::max(1.0, kFollowSeconds / column_seconds)) {}

void NoiseFloor::AddPeriod(const PeriodGrid& grid) {
  std::vector<float> powers(static_cast<size_t>(grid.Rows()));
  if (powers.empty()) return;
  // The index rounds down: 300 rows give 0.15 * 299 = 44.85, so the value with 44 others at or
  // below it.
  const auto at = static_cast<std::ptrdiff_t>(kNoiseFloorPercentile * static_cast<double>(powers.size() - 1));
  for (int column = 0; column < grid.Columns(); ++column) {
    if (!grid.HasData(column)) continue;
    for (int row = 0; row < grid.Rows(); ++row)
      powers[static_cast<size_t>(row)] = grid.MeanPower(column, row);
    std::nth_element(powers.begin(), powers.begin() + at, powers.end());
    // Capping the count turns the plain mean into an exponential one: with 1 s columns the 10th
    // weighs 1/10, and from the 600th on each new one weighs 1/600.
    columns_ = std::min(columns_ + 1.0, most_columns_);
    floor_db_ += (PowerDb(powers[static_cast<size_t>(at)]) - floor_db_) / columns_;
  }
}

std::optional<double> NoiseFloor::FloorDb() const {
  if (columns_ == 0.0) return std::nullopt;
  return floor_db_;
}

}  // namespace talven::station
