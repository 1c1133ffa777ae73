/*
 * Turns the options file into a flat list of command-line arguments. Reading and splitting are
 * left to the shared helpers; here each line is also parsed by itself, so that a mistake can be
 * reported with its file and line number.
 */
#include "talgrab/options_file_lines.h"

#include "talgrab/talgrab_options.h"
#include "text/options_file_lines.h"

namespace talven::talgrab {

OptionsFileLines ParseOptionsFileText(const std::string& text, const std::string& path_for_messages,
                                      const std::optional<std::string>& home) {
  OptionsFileLines result;
  for (const OptionsFileLine& line : SplitOptionsFile(text, home)) {
    // Parsed only as a check: the line's arguments are passed on as text and the parsed options
    // dropped.
    const ParsedOptions parsed = ParseTalgrabArguments(line.arguments);
    if (!parsed.options) {
      // The arguments of earlier lines stay in the result, so callers must look at the error
      // first.
      result.error = path_for_messages + ":" + std::to_string(line.number) + ": " + parsed.error;
      return result;
    }
    result.arguments.insert(result.arguments.end(), line.arguments.begin(), line.arguments.end());
  }
  return result;
}

OptionsFileLines ReadOptionsFileLines(const std::filesystem::path& path,
                                      const std::optional<std::string>& home) {
  std::string error;
  const std::string text = ReadOptionsFileText(path, error);
  // The text is not parsed after a read error.
  if (!error.empty()) return {{}, error};
  return ParseOptionsFileText(text, path.string(), home);
}

std::filesystem::path TalgrabOptionsPath(const std::optional<std::string>& xdg_config_home,
                                         const std::optional<std::string>& home) {
  return OptionsFilePath(xdg_config_home, home, "talgrab.options");
}

}  // namespace talven::talgrab
