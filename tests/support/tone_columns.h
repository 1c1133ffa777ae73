#pragma once
#include <cmath>
#include <stdexcept>
#include <string_view>

#include "analysis/analysis_state.h"
#include "analysis/band.h"
#include "analysis/spectrum_row.h"
#include "display/surface/surface.h"
#include "platform/video/video.h"
#include "support/silent_ring.h"
#include "support/throwing_exit.h"

namespace talven::testing {

// The waterfall column a steady tone lands in: the bin nearest the tone at the analysis's resolution,
// placed across the row as the row is drawn. Only tones inside the band have a column.
inline int ToneColumn(double hz) {
  if (hz < analysis::kBandLowHz || hz > analysis::kBandHighHz) {
    throw std::out_of_range("the tone lies outside the band the waterfall shows");
  }
  SilentRing ring;
  analysis::AnalysisState analysis(ring);
  analysis.ComputeAnalysisParameters();
  platform::Video video;
  ThrowingExit exit;
  display::Surface surface(video, exit, [](std::string_view) {});
  const analysis::SpectrumRow row(analysis, surface);
  return row.ColumnOf(static_cast<int>(std::lround(hz * analysis.BinsPerHz())));
}

}  // namespace talven::testing
