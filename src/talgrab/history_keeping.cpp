/*
 * Carries the noise floor and the stacked periods from one run to the next through a single file.
 * TakeUp reads and decodes it once, and Keep replaces it with the present state. A file that
 * cannot be opened is passed over silently; one turned down, or a failed write, costs a line on
 * the error stream and the run goes on.
 */
#include "talgrab/history_keeping.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "station/period_picture.h"
#include "talgrab/messages.h"

namespace talven::talgrab {

HistoryKeeping::HistoryKeeping(const std::filesystem::path& directory, const station::AnalysisPlan& plan,
                               int64_t period_us, grabber::FileWriter& writer, std::ostream& errors)
    : path_(directory / kHistoryName), plan_(plan), period_us_(period_us), writer_(writer), errors_(errors) {}

std::optional<station::StationHistory> HistoryKeeping::TakeUp(int64_t first_start_us) {
  if (taken_up_) return std::nullopt;
  // Set before the file is opened, so a failed try is not repeated: by the next period, Keep may
  // have put this run's own state there.
  taken_up_ = true;
  std::ifstream file(path_, std::ios::binary);
  if (!file) return std::nullopt;
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  station::DecodedHistory decoded = station::DecodeHistory(bytes, plan_, period_us_);
  if (!decoded.history) {
    Say(errors_, "ignoring " + path_.string() + ": " + decoded.why_not);
    return std::nullopt;
  }
  // An equal start is refused too: that period would count twice in the floor and the stack.
  if (decoded.history->last_start_us >= first_start_us) {
    Say(errors_, "ignoring " + path_.string() + ": it goes up to the period of " +
                     station::UtcDateText(decoded.history->last_start_us) + " " +
                     station::UtcMinuteText(decoded.history->last_start_us) +
                     ", not before this run's first");
    return std::nullopt;
  }
  return std::move(decoded.history);
}

void HistoryKeeping::Keep(int64_t last_start_us, const station::NoiseFloor::Kept& floor,
                          const std::deque<station::PeriodGrid>& stacked) {
  const station::StateBytes bytes = station::EncodeHistory(last_start_us, floor, stacked, plan_, period_us_);
  // The result is an errno value, 0 for success.
  if (const int error = writer_.ReplacePieces(path_, bytes.Pieces()); error != 0)
    Say(errors_, "cannot keep the level and the stack in " + path_.string() + ": " + std::strerror(error));
}

}  // namespace talven::talgrab
