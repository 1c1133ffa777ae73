#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace talven::app {

// The desktop's directories for a user (the XDG base and user directories), read from the
// environment given, so that tests can give their own.
struct UserEnvironment {
  std::optional<std::string> home;          // HOME
  std::optional<std::string> config_home;   // XDG_CONFIG_HOME
  std::optional<std::string> pictures_dir;  // XDG_PICTURES_DIR, when set in the environment
  static UserEnvironment FromProcess();
};

// $XDG_CONFIG_HOME/talven/options, or ~/.config/talven/options; empty without either variable.
std::filesystem::path OptionsFilePath(const UserEnvironment& environment);

// The user's pictures directory: XDG_PICTURES_DIR of ~/.config/user-dirs.dirs (or of the
// environment), as xdg-user-dir gives it; the home directory when it names none that exists. Empty
// without HOME.
std::filesystem::path PicturesDirectory(const UserEnvironment& environment);

}  // namespace talven::app
