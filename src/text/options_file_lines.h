#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talven {

// The options files' syntax, the same for every program: one option a line as on the command line
// ("--input USB Audio"), its value the rest of the line, quotes around it dropped, a leading "~" the
// home directory; blank lines and lines starting with '#' skipped.
struct OptionsFileLine {
  int number = 0;                      // counted from 1, for messages
  std::vector<std::string> arguments;  // the option, and its value when the line has one
};
std::vector<OptionsFileLine> SplitOptionsFile(std::string_view text, const std::optional<std::string>& home);

// The user's configuration directory: $XDG_CONFIG_HOME when it is an absolute path (a relative one is
// ignored, as the XDG base directories say), else ~/.config; empty without either.
std::filesystem::path UserConfigHome(const std::optional<std::string>& xdg_config_home,
                                     const std::optional<std::string>& home);
// Where a program's options file lives: "talven/" and `file_name` in the configuration directory
// ("options" for talven and talview, "talgrab.options"); empty without one.
std::filesystem::path OptionsFilePath(const std::optional<std::string>& xdg_config_home,
                                      const std::optional<std::string>& home, std::string_view file_name);

// The file's text: empty when there is no such file (or no path); "cannot read PATH" in `error` when
// it is there but cannot be read.
std::string ReadOptionsFileText(const std::filesystem::path& path, std::string& error);

}  // namespace talven
