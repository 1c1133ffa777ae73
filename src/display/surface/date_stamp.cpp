/*
 * Builds the date text and writes it on a given surface.
 */
#include "display/surface/date_stamp.h"

#include <algorithm>

namespace talven::display {

namespace {
// White, the colour of the save prompt it stands beside.
constexpr int kStampColour = 15;
}  // namespace

std::string DateStampText(int year, int month, int day) {
  // Clamping before subtracting keeps the index within 0 to 11: month 0 gives "Jan", 13 gives
  // "Dec".
  const auto month_index =
      static_cast<std::size_t>(std::clamp(month, 1, static_cast<int>(kMonthNames.size())) - 1);
  return std::string(kMonthNames[month_index]) + " " + std::to_string(day) + " " + std::to_string(year);
}

void WriteDateStamp(Surface& surface, int x, int y, int last_row, std::string_view stamp) {
  // This window and the stamp colour stay in force afterwards; callers restore their own.
  surface.SetDrawingWindow(0, 0, surface.LargestX(), last_row, true);
  surface.SetDrawColour(kStampColour);
  surface.WriteTextAt(x, y, stamp);
}

}  // namespace talven::display
