/*
 * Converts power to decibels and picks where the colour scale starts: the floor asked for, else
 * the measured noise, else LevelScale's default.
 */
#include "station/level_scale.h"

#include <algorithm>
#include <cmath>

namespace talven::station {

// A power of 0.001 gives -30 dB; zero, negative values and NaN give kSilenceDb.
double PowerDb(double power) {
  return power > 0.0 ? std::max(kSilenceDb, 10.0 * std::log10(power)) : kSilenceDb;
}

LevelScale ChooseLevelScale(const NoiseFloor& noise, const LevelRequest& request) {
  LevelScale scale;
  scale.range_db = request.range_db;
  if (request.floor_db) {
    scale.floor_db = *request.floor_db;
  } else if (const std::optional<double> floor_db = noise.FloorDb()) {
    scale.floor_db = *floor_db;
  }
  return scale;
}

}  // namespace talven::station
