#pragma once
#include <optional>

#include "station/period_grid.h"

namespace talven::station {

// The share of a column's rows below its noise level: low enough that the noise shows as the
// palette's lower colours, and that a few rows of strong signal leave it where it was.
inline constexpr double kNoiseFloorPercentile = 0.15;

// The level the colour scale starts at when it follows the noise: each column's low percentile in dB,
// averaged over the recent columns (an exponential mean over about ten minutes of them; over all the
// columns so far until there are that many). It moves with the columns, across periods, so that
// consecutive pictures of steady noise have the same scale; a strong carrier, a few rows of hundreds,
// leaves each column's percentile where it was; a burst over the whole span moves the floor by its
// share of the ten minutes; a rise of the noise is followed within two or three ten-minute periods.
class NoiseFloor {
 public:
  static constexpr double kFollowSeconds = 600.0;

  // What carries the floor across a restart.
  struct Kept {
    double floor_db = 0.0;
    double columns = 0.0;  // the columns averaged so far, up to the ten minutes' worth
  };

  explicit NoiseFloor(double column_seconds);

  // The period's columns with data, in time order.
  void AddPeriod(const PeriodGrid& grid);
  // None before the first column with data.
  std::optional<double> FloorDb() const;

  Kept ToKeep() const { return {floor_db_, columns_}; }
  void Resume(const Kept& kept) { floor_db_ = kept.floor_db, columns_ = kept.columns; }

 private:
  double most_columns_;
  double floor_db_ = 0.0;
  double columns_ = 0.0;
};

}  // namespace talven::station
