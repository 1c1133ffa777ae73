#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace talven::viewer {

// Which lines of the directory listing are file rows, and what a file row shows. Lines are given in
// order; an empty line is judged by the most recent non-empty one.
class ListRows {
 public:
  static constexpr size_t kLongestLine = 255;

  // The text of the row the line takes (empty for a blank row), or nothing when it takes no row.
  std::optional<std::string> Row(std::string_view line);

 private:
  char first_character_ = ' ';  // before any non-empty line: not a letter
};

}  // namespace talven::viewer
