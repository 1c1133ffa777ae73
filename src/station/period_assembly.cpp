/*
 * Sorts analysed windows into one grid a period. Samples go to the timeline together with a sink
 * that brings each window back to AddWindow, and finished grids leave through HandOn.
 */
#include "station/period_assembly.h"

#include <cmath>

namespace talven::station {

// The sink captures `this`, so the object has to stay where it was built.
PeriodAssembly::PeriodAssembly(const AnalysisPlan& plan, int period_minutes, PeriodEnded period_ended)
    : plan_(plan),
      period_us_(int64_t{period_minutes} * 60'000'000),
      column_us_(std::llround(plan.column_seconds * 1e6)),
      period_ended_(std::move(period_ended)),
      timeline_(plan, period_us_),
      sink_([this](int64_t centre_us, std::span<const float> power) { AddWindow(centre_us, power); }) {}

std::unique_ptr<PeriodGrid> PeriodAssembly::NewGrid(int64_t period_start_us) const {
  return std::make_unique<PeriodGrid>(period_start_us, period_us_, column_us_, plan_.bin_count);
}

void PeriodAssembly::Feed(std::span<const float> samples, double first_sample_utc_us) {
  timeline_.Feed(samples, first_sample_utc_us, sink_);
}

void PeriodAssembly::Break() { timeline_.Break(sink_); }

void PeriodAssembly::AddWindow(int64_t centre_us, std::span<const float> power) {
  // Rounds down to a whole period before 1970 as well, where plain division would round towards
  // zero: with ten-minute periods a centre of -1 gives -600'000'000.
  const int64_t period_start = centre_us >= 0 ? centre_us / period_us_ * period_us_
                                              : -((-centre_us + period_us_ - 1) / period_us_) * period_us_;
  // A window of another period (the next one, or an earlier one after the clock was set back) ends
  // the current period.
  if (current_ && current_->StartUs() != period_start) HandOn();
  if (!current_) current_ = NewGrid(period_start);
  current_->Add(centre_us, power);
}

// A grid without data is dropped unreported. The callback's reference is good only during the
// call, as the grid is freed right after.
void PeriodAssembly::HandOn() {
  if (current_ && current_->HasAnyData()) period_ended_(*current_);
  current_.reset();
}

void PeriodAssembly::ClockAt(int64_t now_utc_us) {
  // A window centred just before the period's end needs half a window of later samples: 5.4 s
  // windows make the wait 2.7 + 3 = 5.7 s.
  const auto last_window_due_us = std::llround(plan_.WindowSeconds() * 1e6 / 2.0) + kLiveLatencyUs;
  if (current_ && now_utc_us >= current_->EndUs() + last_window_due_us) HandOn();
}

void PeriodAssembly::Finish() {
  // Break comes first, so that any window it still delivers reaches the grid before that is handed
  // on.
  Break();
  HandOn();
}

}  // namespace talven::station
