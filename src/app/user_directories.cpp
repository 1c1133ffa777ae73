/*
 * Finds a user's directories from environment values and the desktop's user-dirs.dirs file.
 * FromProcess takes a snapshot of the variables, and the lookups work from that struct instead of
 * the live environment. PicturesDirectory lets the file's entry override the environment's and
 * falls back to the home directory.
 */
#include "app/user_directories.h"

#include <cstdlib>
#include <fstream>

#include "text/options_file_lines.h"

namespace talven::app {

namespace {

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to nothing counts as unset.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::filesystem::path ConfigHome(const UserEnvironment& environment) {
  return UserConfigHome(environment.config_home, environment.home);
}

// The value of XDG_PICTURES_DIR in user-dirs.dirs: a line XDG_PICTURES_DIR="$HOME/Pictures" or
// XDG_PICTURES_DIR="/absolute/path"; the last such line counts, as when the shell reads the file.
std::optional<std::string> PicturesDirFromUserDirs(const std::filesystem::path& file,
                                                   const std::string& home) {
  // A file that cannot be opened gives no lines, and so no value.
  std::ifstream input(file);
  std::optional<std::string> found;
  constexpr std::string_view kKey = "XDG_PICTURES_DIR=\"";
  constexpr std::string_view kHome = "$HOME";
  for (std::string line; std::getline(input, line);) {
    if (!line.starts_with(kKey) || !line.ends_with('"')) continue;
    // The 33 characters of XDG_PICTURES_DIR="$HOME/Pictures" less 18 for the key and 1 for the
    // closing quote leave 14, $HOME/Pictures.
    std::string value = line.substr(kKey.size(), line.size() - kKey.size() - 1);
    if (value.starts_with(kHome)) value = home + value.substr(kHome.size());
    found = value;
  }
  return found;
}

}  // namespace

UserEnvironment UserEnvironment::FromProcess() {
  return {Variable("HOME"), Variable("XDG_CONFIG_HOME"), Variable("XDG_PICTURES_DIR")};
}

std::filesystem::path OptionsFilePath(const UserEnvironment& environment) {
  // Qualified because the function of the same name in this namespace hides the outer one.
  return talven::OptionsFilePath(environment.config_home, environment.home, "options");
}

std::filesystem::path PicturesDirectory(const UserEnvironment& environment) {
  if (!environment.home) return {};
  std::optional<std::string> pictures = environment.pictures_dir;
  if (auto from_file = PicturesDirFromUserDirs(ConfigHome(environment) / "user-dirs.dirs", *environment.home))
    pictures = from_file;
  std::error_code error;
  // When the file's entry is not a directory, the environment's value is not tried again.
  if (pictures && std::filesystem::is_directory(*pictures, error)) return *pictures;
  return *environment.home;
}

}  // namespace talven::app
