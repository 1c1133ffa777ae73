/*
 * Turns a listing line into its row text, or refuses it, by the first character of that line or of
 * the last non-empty one.
 */
#include "viewer/list_rows.h"

#include <algorithm>

namespace talven::viewer {

namespace {
constexpr std::string_view kExtension = ".GIF";
constexpr std::string_view kExtensionBlank = "      ";
}  // namespace

std::optional<std::string> ListRows::Row(std::string_view line) {
  if (!line.empty()) first_character_ = line.front();
  if (first_character_ < 'A' || first_character_ > 'Z') return std::nullopt;

  std::string row(line.substr(0, kLongestLine));
  std::replace(row.begin(), row.end(), '\t', ' ');
  // Each replacement adds two characters, so a full 255-character line can outgrow the limit and
  // is cut again below.
  for (size_t at = row.find(kExtension); at != std::string::npos; at = row.find(kExtension, at)) {
    row.replace(at, kExtension.size(), kExtensionBlank);
    at += kExtensionBlank.size();
  }
  if (row.size() > kLongestLine) row.resize(kLongestLine);
  return row;
}

}  // namespace talven::viewer
