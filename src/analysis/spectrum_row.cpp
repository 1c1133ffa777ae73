#include "analysis/spectrum_row.h"

#include <cmath>

#include "analysis/round_half_even.h"

namespace talven::analysis {
namespace {

// Magnitudes this large (and anything that is not a number) take the top level outright.
constexpr double kLevelCapMagnitude = 32656.0;
constexpr int16_t kCappedLevel = 3600;

// The highest level of classes 0 to 14; every other level is class 15.
constexpr std::array<int16_t, kLevelClassCount - 1> kClassTopLevels = {
    20, 30, 40, 50, 75, 100, 150, 180, 250, 500, 1000, 2500, 3000, 3250, 3500};
constexpr int kTopClass = kLevelClassCount - 1;

// The class of every level up to the last class top, looked up rather than searched: a row asks for
// some 650 of them.
constexpr auto kClassOfLevel = [] {
  std::array<uint8_t, static_cast<size_t>(kClassTopLevels.back()) + 1> table{};
  size_t level_class = 0;
  for (size_t level = 0; level < table.size(); ++level) {
    while (static_cast<int>(level) > kClassTopLevels[level_class]) ++level_class;
    table[level] = static_cast<uint8_t>(level_class);
  }
  return table;
}();

}  // namespace

double StridedNorm(const double* p, ptrdiff_t stride, int count) {
  long double sum_of_squares = 0.0L;
  for (int i = 0; i < count; ++i) {
    const long double element = p[i * stride];
    sum_of_squares += element * element;
  }
  return static_cast<double>(std::sqrt(sum_of_squares));
}

int16_t LevelOf(double magnitude) {
  if (!(magnitude < kLevelCapMagnitude)) return kCappedLevel;
  return static_cast<int16_t>(RoundHalfEven(magnitude));
}

int LevelClassOf(int16_t level) {
  if (level < 0 || static_cast<size_t>(level) >= kClassOfLevel.size()) return kTopClass;
  return kClassOfLevel[static_cast<size_t>(level)];
}

SpectrumRow::SpectrumRow(const AnalysisState& analysis, display::Surface& surface)
    : analysis_(analysis), surface_(surface) {}

double SpectrumRow::BinMagnitude(int k) const {
  const double* bin = analysis_.SampleFrame().data() + k;
  return analysis_.Gain() * StridedNorm(bin, analysis_.FrameSize() - 2 * k, 2);
}

int SpectrumRow::ColumnOf(int k) const {
  // The single-precision scale times a small integer is exact in double.
  const double column = static_cast<double>(analysis_.PixelsPerBin()) * (k - analysis_.BandLowBin());
  return static_cast<int>(RoundHalfEven(column));
}

void SpectrumRow::DrawSpectrumRow(int16_t row) {
  peak_magnitude_ = 0.0;
  for (int k = analysis_.BandLowBin(); k <= analysis_.BandHighBin(); ++k) {
    const double magnitude = BinMagnitude(k);
    const int level_class = LevelClassOf(LevelOf(magnitude));
    surface_.SetPixel(ColumnOf(k), row, LevelColours[static_cast<size_t>(level_class)]);
    if (magnitude > peak_magnitude_) {
      peak_magnitude_ = magnitude;
      peak_bin_ = static_cast<int16_t>(k);
    }
  }
}

}  // namespace talven::analysis
