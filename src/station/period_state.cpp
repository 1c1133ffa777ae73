/*
 * Turns a period's grid, or the history of noise floor and stacked grids, into checksummed bytes
 * and back. Encoding calls Start, appends the contents and ends with Seal, which must come last
 * because it hashes every piece before it. Decoding calls Open, which checks the checksum, the
 * format and the settings, and then takes the fields off the front in the order they were
 * appended. Values are copied as they lie in memory, in the machine's own byte order. A change to
 * the fields has to be made on both sides, with a new kVersion.
 */
#include "station/period_state.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace talven::station {

namespace {

// The first line of each format; a file of another version is one of other settings.
constexpr std::string_view kPeriodFormat = "talgrab period state ";
constexpr std::string_view kHistoryFormat = "talgrab history ";
// Kept apart from the format's name so that Open can tell a file of another version, reported as
// other settings, from one that is no such file at all.
constexpr std::string_view kVersion = "1\n";
constexpr std::string_view kDamaged = "damaged";
constexpr std::string_view kOtherSettings = "made with other settings";

// FNV-1a over the bytes: enough to tell a cut or damaged file from a whole one.
constexpr uint64_t kChecksumStart = 0xCBF29CE484222325ULL;
// Passing the last result in as `hash` carries the sum on: hashing two pieces in turn gives the
// same as hashing them joined. Seal works by pieces and Open on the whole, so both rely on this.
uint64_t Checksum(std::span<const uint8_t> bytes, uint64_t hash = kChecksumStart) {
  for (const uint8_t byte : bytes) hash = (hash ^ byte) * 0x100000001B3ULL;
  return hash;
}

// The fingerprint and TakeGrid both use this rounded value, so a grid is rebuilt with the very
// column length that was compared.
int64_t ColumnUs(const AnalysisPlan& plan) { return std::llround(plan.column_seconds * 1e6); }

// The settings a grid's contents depend on, as a line.
std::string Fingerprint(const AnalysisPlan& plan, int64_t period_us) {
  char text[200];
  // The bin count, column and period fix a grid's shape, so once this line matches, TakeGrid can
  // size the grid from the plan and the file needs no sizes of its own.
  std::snprintf(text, sizeof text, "rate %.6f size %d first %d bins %d column %lld period %lld\n",
                plan.analysis_rate_hz, plan.fft_size, plan.first_bin, plan.bin_count,
                static_cast<long long>(ColumnUs(plan)), static_cast<long long>(period_us));
  return text;
}

template <typename T>
void Append(std::vector<uint8_t>& bytes, const T* values, size_t count) {
  // Copies the values' bytes as they are, so T must be a plain type without pointers.
  const auto* first = reinterpret_cast<const uint8_t*>(values);
  bytes.insert(bytes.end(), first, first + count * sizeof(T));
}

void AppendText(std::vector<uint8_t>& bytes, std::string_view text) {
  Append(bytes, text.data(), text.size());
}

template <typename T>
bool Take(std::span<const uint8_t>& bytes, T* values, size_t count) {
  const size_t size = count * sizeof(T);
  // On too few bytes nothing is taken and `bytes` stays where it was; it moves forward only after
  // a full copy.
  if (bytes.size() < size) return false;
  // memcpy and not a cast, since a value may start at any offset after the text lines and so be
  // unaligned.
  std::memcpy(values, bytes.data(), size);
  bytes = bytes.subspan(size);
  return true;
}

bool TakeText(std::span<const uint8_t>& bytes, std::string_view text) {
  if (bytes.size() < text.size() || std::memcmp(bytes.data(), text.data(), text.size()) != 0) return false;
  bytes = bytes.subspan(text.size());
  return true;
}

// The file's first lines.
void Start(StateBytes& bytes, std::string_view format, const AnalysisPlan& plan, int64_t period_us) {
  std::vector<uint8_t> head;
  AppendText(head, format);
  AppendText(head, kVersion);
  AppendText(head, Fingerprint(plan, period_us));
  bytes.AppendOwned(std::move(head));
}

void Seal(StateBytes& bytes) {
  uint64_t checksum = kChecksumStart;
  // Hashes the held grids as they are now. If a grid changed before the bytes were written, the
  // checksum would no longer match.
  for (const std::span<const uint8_t> piece : bytes.Pieces()) checksum = Checksum(piece, checksum);
  std::vector<uint8_t> tail;
  Append(tail, &checksum, 1);
  bytes.AppendOwned(std::move(tail));
}

// The contents after the format's line and the settings; empty, with the reason, when they are not
// to be used.
std::optional<std::span<const uint8_t>> Open(std::span<const uint8_t> bytes, std::string_view format,
                                             const AnalysisPlan& plan, int64_t period_us,
                                             std::string& why_not) {
  uint64_t checksum = 0;
  why_not = kDamaged;
  // Without this check the subtraction below would wrap for a very short file. Here and below,
  // why_not is set ahead of the checks it stands for, so an early return already carries its
  // reason.
  if (bytes.size() < format.size() + sizeof checksum) return std::nullopt;
  std::memcpy(&checksum, bytes.data() + bytes.size() - sizeof checksum, sizeof checksum);
  bytes = bytes.first(bytes.size() - sizeof checksum);
  // The checksum comes before the settings, so that a damaged byte in the settings line is
  // reported as damage and not as other settings.
  if (Checksum(bytes) != checksum || !TakeText(bytes, format)) return std::nullopt;
  why_not = kOtherSettings;
  if (!TakeText(bytes, kVersion) || !TakeText(bytes, Fingerprint(plan, period_us))) return std::nullopt;
  why_not.clear();
  return bytes;
}

// The grid's start, then its counts and sums where they lie.
void AppendGrid(StateBytes& bytes, const PeriodGrid& grid) {
  std::vector<uint8_t> start;
  const int64_t start_us = grid.StartUs();
  Append(start, &start_us, 1);
  // The start is a local value and so needs an owned copy, while the counts and sums below stay in
  // the grid and are only pointed to.
  bytes.AppendOwned(std::move(start));
  bytes.AppendHeld(std::as_bytes(grid.Counts()));
  bytes.AppendHeld(std::as_bytes(grid.Sums()));
}

std::unique_ptr<PeriodGrid> TakeGrid(std::span<const uint8_t>& bytes, const AnalysisPlan& plan,
                                     int64_t period_us) {
  int64_t start = 0;
  // Periods start at whole multiples of their length since the epoch: with 600 s periods 10:10:00
  // is accepted and 10:10:30 refused. period_us must not be zero.
  if (!Take(bytes, &start, 1) || start % period_us != 0) return nullptr;
  auto grid = std::make_unique<PeriodGrid>(start, period_us, ColumnUs(plan), plan.bin_count);
  if (!Take(bytes, grid->Counts().data(), grid->Counts().size()) ||
      !Take(bytes, grid->Sums().data(), grid->Sums().size()))
    return nullptr;
  return grid;
}

}  // namespace

void StateBytes::AppendOwned(std::vector<uint8_t> bytes) {
  owned_.push_back(std::move(bytes));
  // The span is taken from the stored vector, after the move, since it has to point at bytes that
  // live as long as this object.
  AppendHeld(std::as_bytes(std::span<const uint8_t>(owned_.back())));
}

void StateBytes::AppendHeld(std::span<const std::byte> bytes) {
  pieces_.emplace_back(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  size_ += bytes.size();
}

std::vector<uint8_t> StateBytes::Joined() const {
  std::vector<uint8_t> joined;
  joined.reserve(size_);
  for (const std::span<const uint8_t> piece : pieces_)
    joined.insert(joined.end(), piece.begin(), piece.end());
  return joined;
}

StateBytes EncodePeriodState(const PeriodGrid& grid, const AnalysisPlan& plan) {
  StateBytes bytes;
  // The period's length comes from the grid itself; decoding succeeds only with the same
  // period_us, as it is part of the fingerprint.
  Start(bytes, kPeriodFormat, plan, grid.EndUs() - grid.StartUs());
  AppendGrid(bytes, grid);
  Seal(bytes);
  return bytes;
}

DecodedState DecodePeriodState(std::span<const uint8_t> bytes, const AnalysisPlan& plan, int64_t period_us) {
  std::string why_not;
  std::optional<std::span<const uint8_t>> contents = Open(bytes, kPeriodFormat, plan, period_us, why_not);
  if (!contents) return {nullptr, why_not};
  std::unique_ptr<PeriodGrid> grid = TakeGrid(*contents, plan, period_us);
  // Bytes left over mean that the contents do not have the expected shape, so they count as damage
  // just as missing ones do.
  if (!grid || !contents->empty()) return {nullptr, std::string(kDamaged)};
  return {std::move(grid), {}};
}

StateBytes EncodeHistory(int64_t last_start_us, const NoiseFloor::Kept& floor,
                         const std::deque<PeriodGrid>& stacked, const AnalysisPlan& plan, int64_t period_us) {
  StateBytes bytes;
  Start(bytes, kHistoryFormat, plan, period_us);
  std::vector<uint8_t> fields;
  // Appended one by one and not as a struct, so no padding gets into the file. DecodeHistory takes
  // them in this same order.
  Append(fields, &last_start_us, 1);
  Append(fields, &floor.floor_db, 1);
  Append(fields, &floor.columns, 1);
  const auto count = static_cast<uint32_t>(stacked.size());
  Append(fields, &count, 1);
  bytes.AppendOwned(std::move(fields));
  for (const PeriodGrid& grid : stacked) AppendGrid(bytes, grid);
  Seal(bytes);
  return bytes;
}

DecodedHistory DecodeHistory(std::span<const uint8_t> bytes, const AnalysisPlan& plan, int64_t period_us) {
  std::string why_not;
  std::optional<std::span<const uint8_t>> contents = Open(bytes, kHistoryFormat, plan, period_us, why_not);
  if (!contents) return {std::nullopt, why_not};
  const auto damaged = [] { return DecodedHistory{std::nullopt, std::string(kDamaged)}; };
  StationHistory history;
  uint32_t stacked = 0;
  if (!Take(*contents, &history.last_start_us, 1) || !Take(*contents, &history.floor.floor_db, 1) ||
      !Take(*contents, &history.floor.columns, 1) || !Take(*contents, &stacked, 1))
    return damaged();
  // The count is not used to reserve memory: one that is too large ends at the first grid the
  // remaining bytes cannot fill.
  for (uint32_t index = 0; index < stacked; ++index) {
    std::unique_ptr<PeriodGrid> grid = TakeGrid(*contents, plan, period_us);
    if (!grid) return damaged();
    history.stacked.push_back(std::move(*grid));
  }
  // Written as a negated >= because a NaN fails every comparison: this refuses it along with
  // negative values, where `< 0.0` would let it through.
  if (!contents->empty() || !std::isfinite(history.floor.floor_db) || !(history.floor.columns >= 0.0))
    return damaged();
  return {std::move(history), {}};
}

}  // namespace talven::station
