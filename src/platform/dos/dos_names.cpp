#include "platform/dos/dos_names.h"

#include <algorithm>
#include <array>

namespace talven::platform {

namespace {

// Names DOS keeps for its character devices; the extension does not matter to it.
constexpr std::array<std::string_view, 23> kDeviceNames = {
    "CON",  "PRN",  "AUX",  "NUL",  "CLOCK$", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3",   "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

// Printable ASCII that DOS refuses in a name. Bytes above 127 are refused too: DOS would take them
// in its code page, but they have no one spelling in a Linux file name.
constexpr std::string_view kRefusedCharacters = " \"*+,/:;<=>?[\\]|.";

bool IsNameCharacter(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code > 0x20 && code < 0x7F && kRefusedCharacters.find(c) == std::string_view::npos;
}

bool IsValidPart(std::string_view part, std::size_t max_length) {
  return part.size() <= max_length && std::all_of(part.begin(), part.end(), IsNameCharacter);
}

// The 11 characters of a name's directory entry, or of a pattern with its '*' expanded.
std::array<char, kDosBaseNameLength + kDosExtensionLength> EntryFields(std::string_view name) {
  std::array<char, kDosBaseNameLength + kDosExtensionLength> fields{};
  fields.fill(' ');
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  auto fill = [&fields](std::string_view part, std::size_t start, std::size_t length) {
    for (std::size_t i = 0; i < length && i < part.size(); ++i) {
      if (part[i] == '*') {
        std::fill(fields.begin() + static_cast<std::ptrdiff_t>(start + i),
                  fields.begin() + static_cast<std::ptrdiff_t>(start + length), '?');
        return;
      }
      fields[start + i] = part[i];
    }
  };
  fill(base, 0, kDosBaseNameLength);
  fill(extension, kDosBaseNameLength, kDosExtensionLength);
  return fields;
}

}  // namespace

std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

DosResult<std::string> DosFileName(std::string_view name) {
  const std::string upper = UpperAscii(name);
  const std::size_t dot = upper.find('.');
  const std::string_view base = std::string_view(upper).substr(0, dot);
  const std::string_view extension =
      dot == std::string::npos ? std::string_view{} : std::string_view(upper).substr(dot + 1);
  if (base.empty() || !IsValidPart(base, kDosBaseNameLength) ||
      !IsValidPart(extension, kDosExtensionLength)) {
    return {{}, dos_error::kPathNotFound};
  }
  if (std::find(kDeviceNames.begin(), kDeviceNames.end(), base) != kDeviceNames.end()) {
    return {{}, dos_error::kAccessDenied};
  }
  // "NAME." is DOS's way of writing a name without extension.
  return {dot != std::string::npos && extension.empty() ? std::string(base) : upper, dos_error::kNone};
}

bool MatchesDosPattern(std::string_view dos_name, std::string_view pattern) {
  const auto name_fields = EntryFields(dos_name);
  const auto pattern_fields = EntryFields(pattern);
  for (std::size_t i = 0; i < name_fields.size(); ++i) {
    if (pattern_fields[i] != '?' && pattern_fields[i] != name_fields[i]) return false;
  }
  return true;
}

}  // namespace talven::platform
