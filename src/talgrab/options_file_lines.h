#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace talven::talgrab {

// talgrab's options file, in the syntax of talven's: one option a line as on the command line
// ("--title G4ABC IO91"), the value the rest of the line, quotes around it dropped, a leading "~/" the
// home directory; blank lines and lines starting with '#' skipped.
struct OptionsFileLines {
  std::vector<std::string> arguments;
  std::string error;  // "FILE:LINE: what is wrong", or empty
};

OptionsFileLines ParseOptionsFileText(const std::string& text, const std::string& path_for_messages,
                                      const std::optional<std::string>& home);
// A missing file gives no arguments.
OptionsFileLines ReadOptionsFileLines(const std::filesystem::path& path,
                                      const std::optional<std::string>& home);

// $XDG_CONFIG_HOME/talven/talgrab.options, or ~/.config/talven/talgrab.options; empty without either.
std::filesystem::path TalgrabOptionsPath(const std::optional<std::string>& xdg_config_home,
                                         const std::optional<std::string>& home);

}  // namespace talven::talgrab
