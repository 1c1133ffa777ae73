#pragma once
#include <array>
#include <string>
#include <string_view>

#include "display/surface/surface.h"

namespace talven::display {

// The date stamp a picture of the screen carries in its top area: a save's on the screen itself, the
// grabber's on its copy of the screen.

inline constexpr std::array<std::string_view, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The date as the stamp shows it, without leading zeros: "Dec 5 1994". A month outside 1 to 12 is
// taken as the nearest.
std::string DateStampText(int year, int month, int day);

// Writes a stamp at (x, y) of the screen in the stamp's colour and the font in force, clipped to the
// screen's rows 0 to last_row (the top area, or the stamp's own strip of it), on the surface given.
void WriteDateStamp(Surface& surface, int x, int y, int last_row, std::string_view stamp);

}  // namespace talven::display
