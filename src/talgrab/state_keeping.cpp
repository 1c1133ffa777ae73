/*
 * Carries the period being filled across a restart by way of one file. TakeUp comes first: it
 * resumes the period, publishes it or drops it, and sets the slot from which KeepWhileRunning
 * counts. After that the clock drives Keep, while PeriodHandedOn removes the file and makes the
 * next look at the clock keep at once. The kept start and window count stand for what the file
 * holds, with zero windows meaning no file to remove.
 */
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

// Rounds down below zero too, where plain division would round towards zero and make one slot
// twice as long: -1 by 60 gives -1, not 0.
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
  // The slot under way counts as done, so the first keeping comes at the next boundary. With a
  // period of ten minutes, slots change on the full minute.
  last_slot_ = FloorDivide(now_utc_us, keep_every_us_);
  std::ifstream file(path_, std::ios::binary);
  if (!file) return;
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  file.close();
  station::DecodedState state = station::DecodePeriodState(bytes, plan_, period_us_);
  if (state.grid && state.grid->StartUs() <= now_utc_us && now_utc_us < state.grid->EndUs()) {
    // The period goes on: the file stays as its state until the next keeping, so a crash before that
    // loses nothing, and goes when the period is handed on.
    kept_start_us_ = state.grid->StartUs();
    // Counted before the move below gives the grid away. Keep then writes nothing until further
    // windows arrive.
    kept_windows_ = WindowsIn(*state.grid);
    assembly.Resume(std::move(state.grid));
    return;
  }
  // Taken up once: a crash later must not bring an ended period back again.
  std::error_code error;
  std::filesystem::remove(path_, error);
  if (!state.grid) {
    Say(errors_, "ignoring " + path_.string() + ": " + state.why_not);
  } else if (state.grid->EndUs() <= now_utc_us && state.grid->HasAnyData()) {
    publish_ended(*state.grid);
  }
}

void StateKeeping::KeepWhileRunning(const station::PeriodAssembly& assembly, int64_t now_utc_us) {
  const int64_t slot = FloorDivide(now_utc_us, keep_every_us_);
  // Any change of slot counts, so a clock set back also leads to a keeping.
  if (slot == last_slot_ && !handed_on_) return;
  last_slot_ = slot;
  handed_on_ = false;
  Keep(assembly);
}

void StateKeeping::PeriodHandedOn() {
  Remove();
  handed_on_ = true;
}

// The period kept was handed on: its state must not come back at the next start.
void StateKeeping::Remove() {
  if (kept_windows_ == 0) return;
  std::error_code error;
  std::filesystem::remove(path_, error);
  if (error) Say(errors_, "cannot remove " + path_.string() + ": " + error.message());
  kept_windows_ = 0;
}

void StateKeeping::Keep(const station::PeriodAssembly& assembly) {
  const station::PeriodGrid* grid = assembly.Current();
  const uint64_t windows = grid != nullptr ? WindowsIn(*grid) : 0;
  if (windows == 0) {
    Remove();
    return;
  }
  // The window count serves as the mark of change within a period, which spares encoding and
  // writing the same state again.
  if (grid->StartUs() == kept_start_us_ && windows == kept_windows_) return;
  const station::StateBytes bytes = station::EncodePeriodState(*grid, plan_);
  // On failure the kept values stay as they were, so they do not claim this state was written and
  // the next slot tries again.
  if (const int error = writer_.ReplacePieces(path_, bytes.Pieces()); error != 0) {
    Say(errors_, "cannot keep the period in " + path_.string() + ": " + std::strerror(error));
    return;
  }
  kept_start_us_ = grid->StartUs();
  kept_windows_ = windows;
}

}  // namespace talven::talgrab
