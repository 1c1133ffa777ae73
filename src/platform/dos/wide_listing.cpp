/*
 * Lays out a wide directory listing as finished lines of text, without reading any directory
 * itself. One pass over the files both fills the rows and adds up the sizes for the summary.
 */
#include "platform/dos/wide_listing.h"

namespace talven::platform {

namespace {
constexpr int kCountWidth = 9;       // "        3 file(s)"
constexpr int kByteCountWidth = 15;  // the total size, right-aligned
constexpr int kFreeBytesWidth = 29;  // the free space, right-aligned under the total
constexpr int kThousandsGroup = 3;

std::string RightAligned(const std::string& text, int width) {
  // Text wider than the column is kept whole; the comparison comes first because the unsigned
  // subtraction would wrap.
  const auto padding = static_cast<std::size_t>(width) > text.size() ? width - text.size() : 0;
  return std::string(padding, ' ') + text;
}
}  // namespace

std::string WithThousandsSeparators(uint64_t value) {
  std::string digits = std::to_string(value);
  // Working from the right keeps the positions still to come valid: 1234567 gets its commas at 4
  // and then at 1, and 999 starts at 0 and gets none.
  for (auto position = static_cast<std::ptrdiff_t>(digits.size()) - kThousandsGroup; position > 0;
       position -= kThousandsGroup) {
    digits.insert(static_cast<std::size_t>(position), 1, ',');
  }
  return digits;
}

std::vector<std::string> WideListing(const WideListingInput& input) {
  std::vector<std::string> lines = {
      "",
      " Volume in drive C has no label",
      " Directory of " + input.directory,
      "",
  };
  if (input.files.empty()) {
    lines.emplace_back("File not found");
    return lines;
  }
  uint64_t total_bytes = 0;
  std::string row;
  for (std::size_t i = 0; i < input.files.size(); ++i) {
    const DosDirectoryEntry& file = input.files[i];
    total_bytes += file.size;
    // The last file also ends its row, so a short row is not lost.
    const bool row_ends = (i + 1) % kWideListingColumns == 0 || i + 1 == input.files.size();
    row += file.name;
    if (row_ends) {
      lines.push_back(row);
      row.clear();
    } else {
      // A name of 12 characters gets 3 blanks; one that fills the column still gets one, to keep
      // it apart from the next.
      row.append(file.name.size() < kWideListingColumnWidth ? kWideListingColumnWidth - file.name.size() : 1,
                 ' ');
    }
  }
  lines.push_back(RightAligned(std::to_string(input.files.size()), kCountWidth) + " file(s)" +
                  RightAligned(WithThousandsSeparators(total_bytes), kByteCountWidth) + " bytes");
  lines.push_back(RightAligned(WithThousandsSeparators(input.free_bytes), kFreeBytesWidth) + " bytes free");
  return lines;
}

}  // namespace talven::platform
