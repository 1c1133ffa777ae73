#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "analysis/analysis_state.h"
#include "display/surface/surface.h"

namespace talven::analysis {

inline constexpr int kLevelClassCount = 16;
using LevelColourTable = std::array<int16_t, kLevelClassCount>;

// The colours start-up gives the level classes 0 to 15, weakest first.
inline constexpr LevelColourTable kStartLevelColours = {0, 8, 1, 9, 3, 11, 7, 6, 5, 13, 2, 10, 12, 4, 14, 15};

// Euclidean norm of count doubles spaced stride elements apart, summed in extended precision;
// 0.0 when count is 0.
double StridedNorm(const double* p, ptrdiff_t stride, int count);

// A scaled magnitude as a level: 3600 from 32656.0 up, else the nearest integer (ties to even).
int16_t LevelOf(double magnitude);
// The level class 0..15 of a level.
int LevelClassOf(int16_t level);

// Draws the transformed frame as one waterfall row and finds the frame's strongest bin.
class SpectrumRow {
 public:
  SpectrumRow(const AnalysisState& analysis, display::Surface& surface);

  // Start-up; nothing changes them afterwards.
  void SetLevelColours(const LevelColourTable& colours) { LevelColours = colours; }

  // Gain x |X(k)|, valid for 1 <= k <= FrameSize/2 - 1.
  double BinMagnitude(int k) const;
  // The column of the waterfall that bin k lands in.
  int ColumnOf(int k) const;

  // One pixel per band bin at the given row of the waterfall window; updates PeakBin.
  void DrawSpectrumRow(int16_t row);

  // The strongest bin of the last row that had any magnitude above zero.
  int16_t PeakBin() const { return peak_bin_; }
  double PeakMagnitude() const { return peak_magnitude_; }

 private:
  const AnalysisState& analysis_;
  display::Surface& surface_;

  LevelColourTable LevelColours = kStartLevelColours;
  int16_t peak_bin_ = 0;
  double peak_magnitude_ = 0.0;
};

}  // namespace talven::analysis
