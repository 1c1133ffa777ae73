#include "station/level_scale.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace talven::station {

double PowerDb(double power) {
  return power > 0.0 ? std::max(kSilenceDb, 10.0 * std::log10(power)) : kSilenceDb;
}

LevelScale ChooseLevelScale(const PeriodGrid& grid, const LevelRequest& request) {
  LevelScale scale;
  scale.range_db = request.range_db;
  if (request.floor_db) {
    scale.floor_db = *request.floor_db;
    return scale;
  }
  std::vector<float> powers;
  powers.reserve(static_cast<size_t>(grid.Columns()) * static_cast<size_t>(grid.Rows()));
  for (int column = 0; column < grid.Columns(); ++column) {
    if (!grid.HasData(column)) continue;
    for (int row = 0; row < grid.Rows(); ++row) powers.push_back(grid.MeanPower(column, row));
  }
  if (powers.empty()) return scale;
  const auto at = static_cast<std::ptrdiff_t>(kNoiseFloorPercentile * static_cast<double>(powers.size() - 1));
  std::nth_element(powers.begin(), powers.begin() + at, powers.end());
  scale.floor_db = PowerDb(powers[static_cast<size_t>(at)]);
  return scale;
}

}  // namespace talven::station
