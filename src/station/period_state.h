#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "station/analysis_plan.h"
#include "station/noise_floor.h"
#include "station/period_grid.h"

namespace talven::station {

// What the station keeps across a restart, as bytes: each file holds its format's name and version,
// the settings it was made with, its contents and a checksum over all of it, so that a damaged file,
// one made with other settings or by another version is known and ignored.

// A file's bytes in pieces: its own small parts, and the grids' counts and sums where they lie (the
// grids must outlive it), so that megabytes of state are written without a copy of them.
class StateBytes {
 public:
  void AppendOwned(std::vector<uint8_t> bytes);
  void AppendHeld(std::span<const std::byte> bytes);
  std::span<const std::span<const uint8_t>> Pieces() const { return pieces_; }
  size_t Size() const { return size_; }
  std::vector<uint8_t> Joined() const;

 private:
  std::deque<std::vector<uint8_t>> owned_;  // a deque: its elements stay where they are
  std::vector<std::span<const uint8_t>> pieces_;
  size_t size_ = 0;
};

// The period being filled.
StateBytes EncodePeriodState(const PeriodGrid& grid, const AnalysisPlan& plan);

struct DecodedState {
  std::unique_ptr<PeriodGrid> grid;  // empty when the file is not to be used
  std::string why_not;               // "damaged", "made with other settings"
};
DecodedState DecodePeriodState(std::span<const uint8_t> bytes, const AnalysisPlan& plan, int64_t period_us);

// What the published periods leave for the next ones: where the noise floor has come to and the
// periods the stack is made of.
struct StationHistory {
  int64_t last_start_us = 0;  // the start of the newest period published
  NoiseFloor::Kept floor;
  std::deque<PeriodGrid> stacked;  // oldest first
};

StateBytes EncodeHistory(int64_t last_start_us, const NoiseFloor::Kept& floor,
                         const std::deque<PeriodGrid>& stacked, const AnalysisPlan& plan, int64_t period_us);

struct DecodedHistory {
  std::optional<StationHistory> history;  // empty when the file is not to be used
  std::string why_not;
};
DecodedHistory DecodeHistory(std::span<const uint8_t> bytes, const AnalysisPlan& plan, int64_t period_us);

}  // namespace talven::station
