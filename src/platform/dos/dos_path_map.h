#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace talven::platform {

// Where a DOS path of a program lies on Linux. A drive letter stands for a directory of its own,
// `drive_c` for C: and so on, under the drives directory (by default $XDG_DATA_HOME/talven, that is
// ~/.local/share/talven); a path without a drive is on C:, the current drive, and a path without a
// leading backslash starts in the current directory. Backslashes separate directories, and every part
// is matched case-insensitively against what the directory holds, so "c:\kovra\vek.exe" finds
// ~/.local/share/talven/drive_c/Kovra/VEK.EXE. A last part with the extension .EXE or .COM that is not
// there is also looked for without it, since Linux programs have none ("vek" for "vek.exe"). ".."
// never leaves the drive's directory, as it never leaves the root of a DOS drive.
class DosPathMap {
 public:
  static constexpr char kCurrentDrive = 'C';

  // The host path of an existing file, or the DOS error: 2 when the file is not there, 3 when a
  // directory on the way is not.
  struct Lookup {
    std::optional<std::filesystem::path> path;
    uint16_t error = 0;
  };

  explicit DosPathMap(std::filesystem::path drives_directory)
      : drives_directory_(std::move(drives_directory)) {}

  // $XDG_DATA_HOME/talven, or ~/.local/share/talven; the current directory when neither is known.
  static std::filesystem::path DefaultDrivesDirectory();

  void SetDrivesDirectory(std::filesystem::path directory) { drives_directory_ = std::move(directory); }

  // The directory a drive letter stands for.
  std::filesystem::path DriveDirectory(char drive_letter) const;
  // The host file for a DOS path; a relative path starts in the current directory.
  Lookup FindFile(std::string_view dos_path, const std::filesystem::path& current_directory) const;

 private:
  std::filesystem::path drives_directory_;
};

// The entry of the directory whose name equals `name` apart from the case of A to Z; an exact match
// wins over others.
std::optional<std::string> FindEntryIgnoringCase(const std::filesystem::path& directory,
                                                 std::string_view name);

}  // namespace talven::platform
