/*
 * Turns a DOS path into the path of an existing host file, or into a DOS error code. FindFile
 * picks a start directory, splits the path at its separators and walks down part by part, asking
 * FindEntryIgnoringCase for the real spelling of each directory; FindProgramFile then settles the
 * last part. Nothing is cached, so a lookup sees the directories as they are at that moment, and
 * file system errors during it count as not found.
 */
#include "platform/dos/dos_path_map.h"

#include <array>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "platform/dos/dos_errors.h"

namespace talven::platform {

namespace {

constexpr std::string_view kProgramDataName = "talven";
constexpr std::string_view kDrivePrefix = "drive_";
constexpr std::array<std::string_view, 2> kProgramExtensions = {".EXE", ".COM"};

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// Empty parts are dropped, so doubled and trailing separators vanish: "\A\\B\" gives A and B. The
// parts are views into the caller's text and must not outlive it.
std::vector<std::string_view> SplitParts(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    // DOS takes either slash as a separator; no part may carry one through to Linux.
    const std::size_t separator = path.find_first_of("\\/");
    const std::string_view part = path.substr(0, separator);
    if (!part.empty()) parts.push_back(part);
    if (separator == std::string_view::npos) break;
    path.remove_prefix(separator + 1);
  }
  return parts;
}

bool IsRegularFile(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// The last part as a file: itself, or a program without its DOS extension.
std::optional<std::filesystem::path> FindProgramFile(const std::filesystem::path& directory,
                                                     std::string_view name) {
  if (auto entry = FindEntryIgnoringCase(directory, name); entry && IsRegularFile(directory / *entry)) {
    return directory / *entry;
  }
  for (std::string_view extension : kProgramExtensions) {
    // The name must be longer than the extension, so ".EXE" alone never leads to a search for an
    // empty stem.
    if (name.size() > extension.size() &&
        EqualIgnoringCase(name.substr(name.size() - extension.size()), extension)) {
      const std::string_view stem = name.substr(0, name.size() - extension.size());
      if (auto entry = FindEntryIgnoringCase(directory, stem); entry && IsRegularFile(directory / *entry)) {
        return directory / *entry;
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::filesystem::path DosPathMap::DefaultDrivesDirectory() {
  // A relative XDG_DATA_HOME is passed over, as the drives would otherwise move with the process's
  // working directory.
  if (const char* data_home = std::getenv("XDG_DATA_HOME"); data_home != nullptr && *data_home == '/') {
    return std::filesystem::path(data_home) / kProgramDataName;
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return std::filesystem::path(home) / ".local" / "share" / kProgramDataName;
  }
  return std::filesystem::current_path() / kProgramDataName;
}

std::filesystem::path DosPathMap::DriveDirectory(char drive_letter) const {
  return drives_directory_ / (std::string(kDrivePrefix) + LowerAscii(drive_letter));
}

DosPathMap::Lookup DosPathMap::FindFile(std::string_view dos_path,
                                        const std::filesystem::path& current_directory) const {
  std::filesystem::path directory = current_directory;
  std::filesystem::path root;  // set when the path is inside a drive's directory
  // A drive prefix starts at the drive's root even without a slash after it: "C:VEK.EXE" is looked
  // up like "C:\VEK.EXE", not in the current directory.
  if (dos_path.size() >= 2 && dos_path[1] == ':') {
    root = DriveDirectory(dos_path[0]);
    directory = root;
    dos_path.remove_prefix(2);
  } else if (!dos_path.empty() && (dos_path.front() == '\\' || dos_path.front() == '/')) {
    root = DriveDirectory(kCurrentDrive);
    directory = root;
  }

  std::vector<std::string_view> parts = SplitParts(dos_path);
  if (parts.empty()) return {std::nullopt, dos_error::kFileNotFound};
  const std::string_view file_name = parts.back();
  parts.pop_back();
  std::vector<std::filesystem::path> trail;  // directories entered below the start, for ".."
  for (std::string_view part : parts) {
    if (part == ".") continue;
    if (part == "..") {
      // The trail holds the parent of each directory entered, so "A\..\B.EXE" is back at its start
      // before B.EXE is looked for. With the trail empty, a path on a drive stays at the root,
      // while a relative one climbs to the parent of the current directory.
      if (!trail.empty()) {
        directory = trail.back();
        trail.pop_back();
      } else if (root.empty()) {
        directory /= "..";
      }
      continue;
    }
    const std::optional<std::string> entry = FindEntryIgnoringCase(directory, part);
    std::error_code error;
    if (!entry || !std::filesystem::is_directory(directory / *entry, error)) {
      return {std::nullopt, dos_error::kPathNotFound};
    }
    trail.push_back(directory);
    directory /= *entry;
  }
  if (std::optional<std::filesystem::path> file = FindProgramFile(directory, file_name)) {
    return {std::move(file), dos_error::kNone};
  }
  return {std::nullopt, dos_error::kFileNotFound};
}

std::optional<std::string> FindEntryIgnoringCase(const std::filesystem::path& directory,
                                                 std::string_view name) {
  // The dot names exist in every directory and would pass the exact test below.
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  std::error_code error;
  if (std::filesystem::exists(directory / name, error)) return std::string(name);
  std::optional<std::string> found;
  // Of several entries that differ only in case, the smallest in byte order wins, so the result
  // does not depend on the order of iteration: "vek" finds "VEK" before "Vek". A directory that
  // cannot be read ends the loop at once.
  for (std::filesystem::directory_iterator entries(directory, error), end; !error && entries != end;
       entries.increment(error)) {
    std::string entry_name = entries->path().filename().string();
    if (EqualIgnoringCase(entry_name, name) && (!found || entry_name < *found)) found = std::move(entry_name);
  }
  return found;
}

}  // namespace talven::platform
