#pragma once
#include <filesystem>
#include <functional>
#include <ostream>

#include "grabber/file_writer.h"
#include "station/analysis_plan.h"
#include "station/period_assembly.h"

namespace talven::talgrab {

// The live station's state file, DIR/.talgrab-state: the period being filled, written whole when the
// station stops and taken up (then removed) when it starts again, so a restart within a period gives
// one picture with both parts and the stopped stretch marked. A period that ended while the station
// was stopped is written at the start with what it has. A damaged file, or one made with other
// settings, is ignored with one line.
class StateKeeping {
 public:
  static constexpr std::string_view kStateName = ".talgrab-state";

  StateKeeping(const std::filesystem::path& directory, const station::AnalysisPlan& plan, int64_t period_us,
               grabber::FileWriter& writer, std::ostream& errors);

  void TakeUp(station::PeriodAssembly& assembly, int64_t now_utc_us,
              const std::function<void(const station::PeriodGrid&)>& publish_ended);
  void Keep(const station::PeriodAssembly& assembly);

 private:
  std::filesystem::path path_;
  station::AnalysisPlan plan_;
  int64_t period_us_;
  grabber::FileWriter& writer_;
  std::ostream& errors_;
};

}  // namespace talven::talgrab
