#pragma once
#include <deque>

#include "station/period_grid.h"

namespace talven::station {

// The mean power of several periods, column by column: a signal that comes back at the same time of
// every period keeps its power while the noise's spread shrinks, so a weak one stands out. Stations
// stack their pictures; the power itself stacks without the pictures' level steps and clipping.
struct StackedPeriods {
  PeriodGrid grid;  // with the newest period's times
  int periods = 0;  // periods that went in
};

// The stack of the grids (oldest first). Each column is the mean over the periods with data there; a
// grid of another shape (the settings changed) is left out.
StackedPeriods StackPeriods(const std::deque<PeriodGrid>& grids);

}  // namespace talven::station
