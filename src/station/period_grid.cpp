/*
 * Gathers windows' power into time columns: Add sums each window and counts it, and the mean is
 * formed only when it is read.
 */
#include "station/period_grid.h"

#include <algorithm>

namespace talven::station {

PeriodGrid::PeriodGrid(int64_t start_utc_us, int64_t period_us, int64_t column_us, int rows)
    : start_us_(start_utc_us),
      period_us_(period_us),
      column_us_(column_us),
      // The last column may stand for less time than the others, when the column does not divide the
      // period.
      columns_(static_cast<int>((period_us + column_us - 1) / column_us)),
      rows_(rows),
      sums_(static_cast<size_t>(columns_) * static_cast<size_t>(rows)),
      counts_(static_cast<size_t>(columns_)) {}

bool PeriodGrid::Add(int64_t centre_utc_us, std::span<const float> power) {
  if (centre_utc_us < start_us_ || centre_utc_us >= EndUs()) return false;
  // The check above keeps this within 0..columns_ - 1, as columns_ is rounded up: a 10 s period in
  // 3 s columns has 4, and a centre 9.5 s in lands in column 3.
  const auto column = static_cast<int>((centre_utc_us - start_us_) / column_us_);
  const size_t first = Index(column, 0);
  const size_t rows = std::min(power.size(), static_cast<size_t>(rows_));
  for (size_t row = 0; row < rows; ++row) sums_[first + row] += power[row];
  ++counts_[static_cast<size_t>(column)];
  return true;
}

bool PeriodGrid::HasAnyData() const {
  return std::any_of(counts_.begin(), counts_.end(), [](uint32_t count) { return count > 0; });
}

}  // namespace talven::station
