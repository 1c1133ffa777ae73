#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>

#include "grabber/file_writer.h"
#include "station/analysis_plan.h"
#include "station/period_assembly.h"

namespace talven::talgrab {

// The live station's state file, DIR/.talgrab-state: the period being filled, taken up when the
// station starts, so a restart within a period gives one picture with both parts and the stopped
// stretch marked. A period that ended while the station was stopped is written at the start with what
// it has, and its file removed. A damaged file, or one made with other settings, is ignored with one
// line (and removed).
//
// Kept while running as well as at a clean stop, so that a crash, a kill or a power cut loses at most
// a tenth of the period: at every tenth of the period (a minute at the default ten), and at once when
// a period has been handed on, so that the file never holds a period that was published already. A
// keeping writes the whole period (2 MB at the defaults, some 3 ms of CPU): ten of them a period are
// the same bytes a second whatever the period's length.
class StateKeeping {
 public:
  static constexpr std::string_view kStateName = ".talgrab-state";
  static constexpr int kKeepingsPerPeriod = 10;

  StateKeeping(const std::filesystem::path& directory, const station::AnalysisPlan& plan, int64_t period_us,
               grabber::FileWriter& writer, std::ostream& errors);

  void TakeUp(station::PeriodAssembly& assembly, int64_t now_utc_us,
              const std::function<void(const station::PeriodGrid&)>& publish_ended);
  // Called as the clock goes: keeps the period when a tenth of it has passed since the last keeping,
  // or when a period was handed on since (PeriodHandedOn).
  void KeepWhileRunning(const station::PeriodAssembly& assembly, int64_t now_utc_us);
  // The period kept has been published: its state goes at once, the new period's comes at the next
  // look at the clock.
  void PeriodHandedOn();
  // The period as it is now; without one (or without data in it) the file goes. Nothing is written
  // when the period has not changed since it was last kept.
  void Keep(const station::PeriodAssembly& assembly);

 private:
  std::filesystem::path path_;
  station::AnalysisPlan plan_;
  int64_t period_us_;
  int64_t keep_every_us_;
  grabber::FileWriter& writer_;
  std::ostream& errors_;
  int64_t last_slot_ = 0;  // the tenth of a period in which the last keeping was
  bool handed_on_ = false;
  // What the file holds: the period's start and its windows so far (none: no file).
  int64_t kept_start_us_ = 0;
  uint64_t kept_windows_ = 0;

  void Remove();
};

}  // namespace talven::talgrab
