/*
 * Writes a due time into a file name and reads it back, with the digits at fixed places and the
 * largest unit first. KeptPictures relies on that layout, since sorting the names as text then
 * sorts them by time.
 */
#include "grabber/picture_names.h"

#include <algorithm>
#include <cctype>
#include <functional>

namespace talven::grabber {

namespace {
// YYYYMMDD-HHMMZ: what each character of a picture's name before its extension is.
constexpr std::string_view kStemPattern = "dddddddd-ddddZ";
constexpr char kDigit = 'd';

// Expects digits throughout the range and checks nothing: from "20240301-1010Z", first 9 and count
// 2 give 10.
int Digits(std::string_view text, size_t first, size_t count) {
  int value = 0;
  for (size_t i = first; i < first + count; ++i) value = value * 10 + (text[i] - '0');
  return value;
}
}  // namespace

std::string PictureName(UtcMicros due, std::string_view extension) {
  return FormatTime(due, "%04d%02d%02d-%02d%02dZ") + std::string(extension);
}

bool IsPictureName(std::string_view name, std::string_view extension) {
  // The exact length comes first, which keeps the index below within the name.
  if (name.size() != kStemPattern.size() + extension.size() || !name.ends_with(extension)) return false;
  for (size_t i = 0; i < kStemPattern.size(); ++i) {
    // The cast matters because isdigit is undefined for a negative char.
    const bool wanted = kStemPattern[i] == kDigit ? std::isdigit(static_cast<unsigned char>(name[i])) != 0
                                                  : name[i] == kStemPattern[i];
    if (!wanted) return false;
  }
  return true;
}

// Call this only with a name that IsPictureName accepts; the hyphen at position 8 is skipped.
UtcMicros PictureTime(std::string_view name) {
  platform::DosDateTime time;
  time.year = Digits(name, 0, 4);
  time.month = Digits(name, 4, 2);
  time.day = Digits(name, 6, 2);
  time.hour = Digits(name, 9, 2);
  time.minute = Digits(name, 11, 2);
  return FromCalendar(time);
}

std::vector<std::string> KeptPictures(const std::filesystem::path& directory, std::string_view extension) {
  std::vector<std::string> names;
  std::error_code error;
  // A directory that cannot be read gives an empty list, not an exception.
  for (std::filesystem::directory_iterator entry(directory, error), end; !error && entry != end;
       entry.increment(error)) {
    std::string name = entry->path().filename().string();
    std::error_code type_error;
    if (IsPictureName(name, extension) && entry->is_regular_file(type_error))
      names.push_back(std::move(name));
  }
  // The names sort as their times do.
  std::sort(names.begin(), names.end(), std::greater<>());
  return names;
}

}  // namespace talven::grabber
