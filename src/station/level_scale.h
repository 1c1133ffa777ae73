#pragma once
#include <optional>

#include "station/noise_floor.h"

namespace talven::station {

// The levels a picture's colours span, in dB relative to a full-scale sine.
struct LevelScale {
  double floor_db = -100.0;
  double range_db = 25.0;
};

// What --db-range and --db-floor ask: a fixed floor, or one that follows the noise.
struct LevelRequest {
  double range_db = 25.0;
  std::optional<double> floor_db;
};

// Power given for no power at all, so the logarithm stays finite.
inline constexpr double kSilenceDb = -200.0;

// The floor fixed, or where the noise floor has come to (before any column, the default).
LevelScale ChooseLevelScale(const NoiseFloor& noise, const LevelRequest& request);

double PowerDb(double power);

}  // namespace talven::station
