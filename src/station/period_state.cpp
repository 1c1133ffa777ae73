#include "station/period_state.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace talven::station {

namespace {

constexpr std::string_view kMagic = "talgrab period state 1\n";

// FNV-1a over the bytes: enough to tell a cut or damaged file from a whole one.
uint64_t Checksum(std::span<const uint8_t> bytes) {
  uint64_t hash = 0xCBF29CE484222325ULL;
  for (const uint8_t byte : bytes) hash = (hash ^ byte) * 0x100000001B3ULL;
  return hash;
}

// The settings a grid's contents depend on, as a line.
std::string Fingerprint(const AnalysisPlan& plan, int64_t period_us, int64_t column_us) {
  char text[200];
  std::snprintf(text, sizeof text, "rate %.6f size %d first %d bins %d column %lld period %lld\n",
                plan.analysis_rate_hz, plan.fft_size, plan.first_bin, plan.bin_count,
                static_cast<long long>(column_us), static_cast<long long>(period_us));
  return text;
}

template <typename T>
void Append(std::vector<uint8_t>& bytes, const T* values, size_t count) {
  const auto* first = reinterpret_cast<const uint8_t*>(values);
  bytes.insert(bytes.end(), first, first + count * sizeof(T));
}

template <typename T>
bool Take(std::span<const uint8_t>& bytes, T* values, size_t count) {
  const size_t size = count * sizeof(T);
  if (bytes.size() < size) return false;
  std::memcpy(values, bytes.data(), size);
  bytes = bytes.subspan(size);
  return true;
}

}  // namespace

std::vector<uint8_t> EncodePeriodState(const PeriodGrid& grid, const AnalysisPlan& plan) {
  std::vector<uint8_t> bytes(kMagic.begin(), kMagic.end());
  const std::string fingerprint = Fingerprint(plan, grid.EndUs() - grid.StartUs(), grid.ColumnUs());
  bytes.insert(bytes.end(), fingerprint.begin(), fingerprint.end());
  const int64_t start = grid.StartUs();
  Append(bytes, &start, 1);
  Append(bytes, grid.Counts().data(), grid.Counts().size());
  Append(bytes, grid.Sums().data(), grid.Sums().size());
  const uint64_t checksum = Checksum(bytes);
  Append(bytes, &checksum, 1);
  return bytes;
}

DecodedState DecodePeriodState(std::span<const uint8_t> bytes, const AnalysisPlan& plan, int64_t period_us) {
  const auto damaged = [] { return DecodedState{nullptr, "damaged"}; };
  uint64_t checksum = 0;
  if (bytes.size() < kMagic.size() + sizeof checksum) return damaged();
  std::memcpy(&checksum, bytes.data() + bytes.size() - sizeof checksum, sizeof checksum);
  bytes = bytes.first(bytes.size() - sizeof checksum);
  if (Checksum(bytes) != checksum || std::memcmp(bytes.data(), kMagic.data(), kMagic.size()) != 0)
    return damaged();
  bytes = bytes.subspan(kMagic.size());
  const auto column_us = std::llround(plan.column_seconds * 1e6);
  const std::string fingerprint = Fingerprint(plan, period_us, column_us);
  if (bytes.size() < fingerprint.size() ||
      std::memcmp(bytes.data(), fingerprint.data(), fingerprint.size()) != 0)
    return {nullptr, "made with other settings"};
  bytes = bytes.subspan(fingerprint.size());
  int64_t start = 0;
  if (!Take(bytes, &start, 1) || start % period_us != 0) return damaged();
  auto grid = std::make_unique<PeriodGrid>(start, period_us, column_us, plan.bin_count);
  if (!Take(bytes, grid->Counts().data(), grid->Counts().size()) ||
      !Take(bytes, grid->Sums().data(), grid->Sums().size()) || !bytes.empty())
    return damaged();
  return {std::move(grid), {}};
}

}  // namespace talven::station
