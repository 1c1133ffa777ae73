#pragma once
#include <functional>
#include <memory>
#include <span>

#include "station/analysis_plan.h"
#include "station/period_grid.h"
#include "station/sample_timeline.h"

namespace talven::station {

// One capture, one analysis, one grid a period: the input's samples, placed in time, become windows,
// the windows become the columns of their period's grid, and a grid is handed on once its period has
// ended (when a window of a later period comes, when the clock says the last window of the period
// could have come, or at the end of the input).
class PeriodAssembly {
 public:
  using PeriodEnded = std::function<void(const PeriodGrid&)>;
  // A live input's samples reach the program this much after their time at most (the sound server's
  // buffering, a busy machine); a period is given up waiting for after it.
  static constexpr int64_t kLiveLatencyUs = 3'000'000;

  PeriodAssembly(const AnalysisPlan& plan, int period_minutes, PeriodEnded period_ended);

  void Feed(std::span<const float> samples, double first_sample_utc_us);
  // The input stopped (lost, or a gap to come): the next block starts a new stretch.
  void Break();
  // For a live input: ends the period whose last window is overdue at `now`.
  void ClockAt(int64_t now_utc_us);
  // The input has ended: the current period is handed on with what it has.
  void Finish();

  int64_t PeriodUs() const { return period_us_; }
  // The period being filled, if any; a restart puts back what the state kept.
  const PeriodGrid* Current() const { return current_.get(); }
  void Resume(std::unique_ptr<PeriodGrid> grid) { current_ = std::move(grid); }
  std::unique_ptr<PeriodGrid> NewGrid(int64_t period_start_us) const;

 private:
  void AddWindow(int64_t centre_us, std::span<const float> power);
  void HandOn();

  AnalysisPlan plan_;
  int64_t period_us_;
  int64_t column_us_;
  PeriodEnded period_ended_;
  SampleTimeline timeline_;
  WindowedSpectrum::Sink sink_;
  std::unique_ptr<PeriodGrid> current_;
};

}  // namespace talven::station
