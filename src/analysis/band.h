#pragma once
#include <cstdint>

namespace talven::analysis {

// The audio band the waterfall shows, from its left edge to its right.
inline constexpr int16_t kBandLowHz = 250;
inline constexpr int16_t kBandHighHz = 1550;

// The pointer's readout spreads the band over this many columns at a scale rounded to seven decimals
// (2.0408163 Hz a column), from one hertz below the band's low edge at column 0. The analysis spreads
// it over all 640 columns, so the readout and the row differ by 1 to 3 Hz; operators' logs are in the
// readout's figures, which therefore stay as they are.
inline constexpr int kReadoutBandColumns = 637;
// Half up, for the positive scales here; std::lround is not constexpr.
inline constexpr double RoundedToSevenDecimals(double value) {
  const double scaled = value * 1e7;
  const auto whole = static_cast<int64_t>(scaled);
  const int64_t rounded = scaled - static_cast<double>(whole) >= 0.5 ? whole + 1 : whole;
  return static_cast<double>(rounded) / 1e7;
}
inline constexpr double kReadoutHzPerColumn =
    RoundedToSevenDecimals(static_cast<double>(kBandHighHz - kBandLowHz) / kReadoutBandColumns);
inline constexpr int kReadoutHzAtColumn0 = kBandLowHz - 1;

}  // namespace talven::analysis
