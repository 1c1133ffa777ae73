#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "grabber/picture_names.h"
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
  std::vector<std::string> kept;  // the kept pictures' names, newest first
  // The newest picture's fixed name; a station writing JPEG names it, and its pictures, ".jpg".
  std::string latest = std::string(kLatestName);
};

// How far back the page's list reaches from the newest picture: a day, so that the page stays small
// however many pictures are kept (a day of one-minute pictures is 1440 links).
inline constexpr int64_t kPageListMicros = int64_t{24} * 60 * kMicrosPerMinute;

// `text` fit for HTML, in an element or in a quoted attribute: & < > " ' as character references.
std::string EscapeHtml(std::string_view text);

// The page of a grabber's directory: plain HTML with a few lines of script and nothing from outside.
// It links the kept pictures of the day up to the newest, and says how many older ones are kept.
// The script shows the "stopped" note itself once the newest picture is older than two periods, so a
// page left open on an old picture says so, and it reloads itself when the next picture is due.
std::string IndexPage(const IndexPageFacts& facts);

}  // namespace talven::grabber
