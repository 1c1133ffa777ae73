#pragma once
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <ostream>

#include "grabber/file_writer.h"
#include "station/analysis_plan.h"
#include "station/period_state.h"

namespace talven::talgrab {

// The station's history file, DIR/.talgrab-history: where the noise floor has come to and the
// periods of --stack, written whole each time a period is published and taken up at the start, so
// that a restart, or a recording turned into pictures in two runs, goes on with the same level and the
// same stack. A damaged file, or one made with other settings, is ignored with one line; so is one
// that reaches as far as the first period the run publishes (a recording turned into pictures again,
// the clock set back): the run starts afresh.
class HistoryKeeping {
 public:
  static constexpr std::string_view kHistoryName = ".talgrab-history";

  HistoryKeeping(const std::filesystem::path& directory, const station::AnalysisPlan& plan, int64_t period_us,
                 grabber::FileWriter& writer, std::ostream& errors);

  // The history to go on from, for the run's first period (once; later calls give none).
  std::optional<station::StationHistory> TakeUp(int64_t first_start_us);
  void Keep(int64_t last_start_us, const station::NoiseFloor::Kept& floor,
            const std::deque<station::PeriodGrid>& stacked);

 private:
  std::filesystem::path path_;
  station::AnalysisPlan plan_;
  int64_t period_us_;
  grabber::FileWriter& writer_;
  std::ostream& errors_;
  bool taken_up_ = false;
};

}  // namespace talven::talgrab
