#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos/dos_files.h"

namespace talven::platform {

// What "DIR pattern /W" shows, in the layout of the DOS 5 and 6 command interpreter: a heading whose
// lines start with a blank, the names with their extensions five to a row in columns of 15, and two
// summary lines that start with blanks; "File not found" after the heading when nothing matches.
// Rows of names thus start with the first name's first character and everything else with a blank,
// which is how a reader tells the names from the rest.
struct WideListingInput {
  std::string directory;                 // as the heading names it
  std::vector<DosDirectoryEntry> files;  // in the order to show
  uint64_t free_bytes = 0;
};

inline constexpr int kWideListingColumns = 5;
inline constexpr int kWideListingColumnWidth = 15;

std::vector<std::string> WideListing(const WideListingInput& input);

// 1234567 as "1,234,567".
std::string WithThousandsSeparators(uint64_t value);

}  // namespace talven::platform
