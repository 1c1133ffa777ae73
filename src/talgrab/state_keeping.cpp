#include "talgrab/state_keeping.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <numeric>
#include <vector>

#include "station/period_state.h"
#include "talgrab/messages.h"

namespace talven::talgrab {

namespace {

int64_t FloorDivide(int64_t value, int64_t divisor) {
  return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

uint64_t WindowsIn(const station::PeriodGrid& grid) {
  return std::accumulate(grid.Counts().begin(), grid.Counts().end(), uint64_t{0});
}

}  // namespace

StateKeeping::StateKeeping(const std::filesystem::path& directory, const station::AnalysisPlan& plan,
                           int64_t period_us, grabber::FileWriter& writer, std::ostream& errors)
    : path_(directory / kStateName),
      plan_(plan),
      period_us_(period_us),
      keep_every_us_(period_us / kKeepingsPerPeriod),
      writer_(writer),
      errors_(errors) {}

void StateKeeping::TakeUp(station::PeriodAssembly& assembly, int64_t now_utc_us,
                          const std::function<void(const station::PeriodGrid&)>& publish_ended) {
  last_slot_ = FloorDivide(now_utc_us, keep_every_us_);
  std::ifstream file(path_, std::ios::binary);
  if (!file) return;
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  file.close();
  // Taken up once: a crash later must not bring the same columns back again. What is taken up is kept
  // again with the new columns at the next keeping.
  std::error_code error;
  std::filesystem::remove(path_, error);
  station::DecodedState state = station::DecodePeriodState(bytes, plan_, period_us_);
  if (!state.grid) {
    Say(errors_, "ignoring " + path_.string() + ": " + state.why_not);
    return;
  }
  if (state.grid->EndUs() <= now_utc_us) {
    if (state.grid->HasAnyData()) publish_ended(*state.grid);
  } else if (state.grid->StartUs() <= now_utc_us) {
    assembly.Resume(std::move(state.grid));
  }
}

void StateKeeping::KeepWhileRunning(const station::PeriodAssembly& assembly, int64_t now_utc_us) {
  const int64_t slot = FloorDivide(now_utc_us, keep_every_us_);
  if (slot == last_slot_ && !handed_on_) return;
  last_slot_ = slot;
  handed_on_ = false;
  Keep(assembly);
}

void StateKeeping::Keep(const station::PeriodAssembly& assembly) {
  const station::PeriodGrid* grid = assembly.Current();
  const uint64_t windows = grid != nullptr ? WindowsIn(*grid) : 0;
  if (windows == 0) {
    if (kept_windows_ == 0) return;
    // The period kept was handed on: its state must not come back at the next start.
    std::error_code error;
    std::filesystem::remove(path_, error);
    if (error) Say(errors_, "cannot remove " + path_.string() + ": " + error.message());
    kept_windows_ = 0;
    return;
  }
  if (grid->StartUs() == kept_start_us_ && windows == kept_windows_) return;
  const std::vector<uint8_t> bytes = station::EncodePeriodState(*grid, plan_);
  if (const int error = writer_.Replace(path_, bytes); error != 0) {
    Say(errors_, "cannot keep the period in " + path_.string() + ": " + std::strerror(error));
    return;
  }
  kept_start_us_ = grid->StartUs();
  kept_windows_ = windows;
}

}  // namespace talven::talgrab
