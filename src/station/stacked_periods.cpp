/*
 * Averages periods by adding each one's column means to a new grid as if they were a single
 * window, so that its MeanPower gives the mean over periods.
 */
#include "station/stacked_periods.h"

namespace talven::station {

StackedPeriods StackPeriods(const std::deque<PeriodGrid>& grids) {
  // The deque must hold at least one grid.
  const PeriodGrid& newest = grids.back();
  StackedPeriods stack{
      PeriodGrid(newest.StartUs(), newest.EndUs() - newest.StartUs(), newest.ColumnUs(), newest.Rows()), 0};
  const auto rows = static_cast<size_t>(newest.Rows());
  std::span<float> sums = stack.grid.Sums();
  std::span<uint32_t> counts = stack.grid.Counts();
  for (const PeriodGrid& grid : grids) {
    if (grid.Columns() != newest.Columns() || grid.Rows() != newest.Rows()) continue;
    ++stack.periods;
    for (int column = 0; column < grid.Columns(); ++column) {
      if (!grid.HasData(column)) continue;
      const size_t first = static_cast<size_t>(column) * rows;
      // Means and not raw sums, so a period with 5 windows in the column weighs as much as one
      // with 10.
      for (size_t row = 0; row < rows; ++row)
        sums[first + row] += grid.MeanPower(column, static_cast<int>(row));
      ++counts[static_cast<size_t>(column)];
    }
  }
  return stack;
}

}  // namespace talven::station
