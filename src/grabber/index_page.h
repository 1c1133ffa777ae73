#pragma once
#include <string>
#include <vector>

#include "grabber/utc_time.h"

namespace talven::grabber {

// What the page shows.
struct IndexPageFacts {
  std::string newest;  // the newest picture's file name
  int width = 0;
  int height = 0;
  UtcMicros taken = 0;     // when it was taken
  UtcMicros next_due = 0;  // when the next one is due
  int period_minutes = 0;
  std::vector<std::string> kept;  // every kept picture's name, newest first
};

// The page of a grabber's directory: plain HTML with a few lines of script and nothing from outside.
// The script shows the "stopped" note itself once the newest picture is older than two periods, so a
// page left open on an old picture says so, and it reloads itself when the next picture is due.
std::string IndexPage(const IndexPageFacts& facts);

}  // namespace talven::grabber
