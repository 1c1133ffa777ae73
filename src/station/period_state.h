#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "station/analysis_plan.h"
#include "station/period_grid.h"

namespace talven::station {

// The period being filled, kept across a restart: a small file holding the settings it was made
// with, the grid's sums and counts and a checksum over all of it, so that a damaged file or one made
// with other settings is known and ignored.
std::vector<uint8_t> EncodePeriodState(const PeriodGrid& grid, const AnalysisPlan& plan);

struct DecodedState {
  std::unique_ptr<PeriodGrid> grid;  // empty when the file is not to be used
  std::string why_not;               // "damaged", "made with other settings"
};
DecodedState DecodePeriodState(std::span<const uint8_t> bytes, const AnalysisPlan& plan, int64_t period_us);

}  // namespace talven::station
