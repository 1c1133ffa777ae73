#pragma once
#include <cmath>

namespace talven::analysis {

// Nearest integer, ties to the even neighbour, whatever the floating-point rounding mode is.
inline double RoundHalfEven(double value) {
  const double away = std::round(value);
  if (std::fabs(value - std::trunc(value)) != 0.5) return away;
  return 2.0 * std::round(value / 2.0);
}

}  // namespace talven::analysis
