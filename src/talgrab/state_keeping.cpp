#include "talgrab/state_keeping.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "station/period_state.h"
#include "talgrab/messages.h"

namespace talven::talgrab {

StateKeeping::StateKeeping(const std::filesystem::path& directory, const station::AnalysisPlan& plan,
                           int64_t period_us, grabber::FileWriter& writer, std::ostream& errors)
    : path_(directory / kStateName), plan_(plan), period_us_(period_us), writer_(writer), errors_(errors) {}

void StateKeeping::TakeUp(station::PeriodAssembly& assembly, int64_t now_utc_us,
                          const std::function<void(const station::PeriodGrid&)>& publish_ended) {
  std::ifstream file(path_, std::ios::binary);
  if (!file) return;
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  file.close();
  // Taken up once: a crash later must not bring the same columns back again.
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

void StateKeeping::Keep(const station::PeriodAssembly& assembly) {
  const station::PeriodGrid* grid = assembly.Current();
  if (grid == nullptr || !grid->HasAnyData()) return;
  const std::vector<uint8_t> bytes = station::EncodePeriodState(*grid, plan_);
  if (const int error = writer_.Replace(path_, bytes); error != 0)
    Say(errors_, "cannot keep the period in " + path_.string() + ": " + std::strerror(error));
}

}  // namespace talven::talgrab
