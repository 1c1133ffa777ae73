#pragma once
#include <cmath>
#include <cstdint>

namespace talven::analysis {

// Nearest integer, ties to the even neighbour, whatever the floating-point rounding mode is.
// Every row rounds hundreds of magnitudes and columns, so the common case stays off the library calls:
// below 2^52 the conversion to an integer truncates exactly in any rounding mode, and the fraction left
// over is exact too. Larger values are integers already; they and non-numbers take the general path.
inline double RoundHalfEven(double value) {
  constexpr double kFractionsEnd = 4503599627370496.0;  // 2^52: from here on every double is whole
  if (std::fabs(value) < kFractionsEnd) {
    const auto whole = static_cast<int64_t>(value);
    const double fraction = value - static_cast<double>(whole);
    // Ties are rare, so their branch is predicted; the common case rounds by the fraction alone.
    int64_t rounded = whole + static_cast<int64_t>(fraction > 0.5) - static_cast<int64_t>(fraction < -0.5);
    if (std::fabs(fraction) == 0.5 && (whole & 1) != 0) rounded += fraction > 0.0 ? 1 : -1;
    // Keeps the sign of a value that rounds to zero, as the library's rounding does.
    return std::copysign(static_cast<double>(rounded), value);
  }
  const double away = std::round(value);
  if (std::fabs(value - std::trunc(value)) != 0.5) return away;
  return 2.0 * std::round(value / 2.0);
}

}  // namespace talven::analysis
