/*
 * Joins options kept in a file with the command line into one argument list. The text is split
 * into lines, and each line goes through ParseOptions by itself, so a fault can be reported with
 * its line number. Whether the file is to be skipped is settled before it is read, so a faulty
 * file cannot stop a run given --no-options-file. Failures travel as text in the result's `error`,
 * which callers test before using the arguments.
 */
#include "app/options_file.h"

#include <algorithm>

#include "app/options.h"
#include "text/options_file_lines.h"

namespace talven::app {

OptionsFileResult ParseOptionsFile(std::string_view text, const std::string& path_for_messages,
                                   const std::string& program_name, const std::optional<std::string>& home) {
  OptionsFileResult result;
  for (const OptionsFileLine& line : SplitOptionsFile(text, home)) {
    std::vector<std::string> arguments{program_name};
    arguments.insert(arguments.end(), line.arguments.begin(), line.arguments.end());
    // Called without `takes_file_names`, so a bare picture name in the file is refused, for the
    // viewer too.
    const ParseResult parsed = ParseOptions(arguments);
    if (!parsed.options) {
      result.error = path_for_messages + ":" + std::to_string(line.number) + ": " + parsed.error;
      // The first bad line ends the parse; the arguments of the lines before it stay in the
      // result.
      return result;
    }
    result.arguments.insert(result.arguments.end(), line.arguments.begin(), line.arguments.end());
  }
  return result;
}

OptionsFileResult ReadOptionsFile(const std::filesystem::path& path, const std::string& program_name,
                                  const std::optional<std::string>& home) {
  std::string error;
  const std::string text = ReadOptionsFileText(path, error);
  if (!error.empty()) return {{}, error};
  return ParseOptionsFile(text, path.string(), program_name, home);
}

namespace {

// --no-options-file on the command line: as getopt reads it (an abbreviation too), or, on a command line
// with a fault of its own, given in full before any "--".
bool SkipsOptionsFile(const std::vector<std::string>& command_line, bool takes_file_names) {
  const ParseResult parsed = ParseOptions(command_line, takes_file_names);
  if (parsed.options) return parsed.options->no_options_file;
  const auto end = std::find(command_line.begin(), command_line.end(), "--");
  return std::find(command_line.begin(), end, "--no-options-file") != end;
}

}  // namespace

ProgramArguments ArgumentsWithOptionsFile(const std::vector<std::string>& command_line,
                                          const std::filesystem::path& options_file,
                                          const std::string& program_name,
                                          const std::optional<std::string>& home, bool takes_file_names) {
  ProgramArguments result;
  result.arguments = command_line;
  // The insertion at begin() + 1 below needs a first element.
  if (result.arguments.empty()) result.arguments.push_back(program_name);
  if (SkipsOptionsFile(result.arguments, takes_file_names)) return result;
  OptionsFileResult kept = ReadOptionsFile(options_file, program_name, home);
  if (!kept.error.empty()) {
    result.error = std::move(kept.error);
    return result;
  }
  // A file with nothing but comments leaves `options_file` empty, so OptionsFileNote returns
  // nothing for it.
  if (kept.arguments.empty()) return result;
  // With "--scale 2" kept, `talven --scale 3` becomes `talven --scale 2 --scale 3`: the command
  // line's value comes later.
  result.arguments.insert(result.arguments.begin() + 1, kept.arguments.begin(), kept.arguments.end());
  result.options_file = options_file;
  result.kept = std::move(kept.arguments);
  return result;
}

std::string OptionsFileNote(const ProgramArguments& arguments) {
  if (arguments.options_file.empty()) return {};
  std::string note = "Options read from " + arguments.options_file.string() + ":";
  for (const std::string& argument : arguments.kept) note += " " + argument;
  return note + "\n";
}

}  // namespace talven::app
