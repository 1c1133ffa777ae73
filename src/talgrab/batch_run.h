#pragma once
#include <ostream>

#include "station/analysis_plan.h"
#include "talgrab/recording_reader.h"
#include "talgrab/talgrab_settings.h"

namespace talven::talgrab {

// A recording into its pictures at full speed, named by the recording's time: every period it covers,
// the one it ends in with what it has. False when the directory is held by another grabber.
bool RunBatch(const TalgrabSettings& settings, const station::AnalysisPlan& plan, RecordingReader& recording,
              std::ostream& errors);

}  // namespace talven::talgrab
