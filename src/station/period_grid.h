#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace talven::station {

// One period's columns: for every pixel column and row, the summed power of the windows whose centres
// fell in the column, and how many there were. A column no window fell in has no data (a gap, or time
// before the start).
class PeriodGrid {
 public:
  PeriodGrid(int64_t start_utc_us, int64_t period_us, int64_t column_us, int rows);

  int64_t StartUs() const { return start_us_; }
  int64_t EndUs() const { return start_us_ + period_us_; }
  int64_t ColumnUs() const { return column_us_; }
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }

  // Adds a window's power to the column its centre falls in; false when it falls outside the period.
  bool Add(int64_t centre_utc_us, std::span<const float> power);
  bool HasData(int column) const { return counts_[static_cast<size_t>(column)] > 0; }
  bool HasAnyData() const;
  // The column's mean power in the row; only for a column with data.
  float MeanPower(int column, int row) const {
    return sums_[Index(column, row)] / static_cast<float>(counts_[static_cast<size_t>(column)]);
  }

  // The raw sums and counts, for the state kept across a restart.
  std::span<const float> Sums() const { return sums_; }
  std::span<const uint32_t> Counts() const { return counts_; }
  std::span<float> Sums() { return sums_; }
  std::span<uint32_t> Counts() { return counts_; }

 private:
  size_t Index(int column, int row) const {
    return static_cast<size_t>(column) * static_cast<size_t>(rows_) + static_cast<size_t>(row);
  }

  int64_t start_us_;
  int64_t period_us_;
  int64_t column_us_;
  int columns_;
  int rows_;
  std::vector<float> sums_;  // column by column
  std::vector<uint32_t> counts_;
};

}  // namespace talven::station
