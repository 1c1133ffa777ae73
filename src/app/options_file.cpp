#include "app/options_file.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "app/options.h"

namespace talven::app {

namespace {

constexpr std::string_view kBlanks = " \t\r";

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::string Unquoted(std::string_view value, const std::optional<std::string>& home) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  if (home && (value == "~" || value.starts_with("~/"))) return *home + std::string(value.substr(1));
  return std::string(value);
}

}  // namespace

OptionsFileResult ParseOptionsFile(std::string_view text, const std::string& path_for_messages,
                                   const std::string& program_name, const std::optional<std::string>& home) {
  OptionsFileResult result;
  int line_number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = Trimmed(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++line_number;
    if (line.empty() || line.front() == '#') continue;

    std::vector<std::string> arguments{program_name};
    const size_t blank = line.find_first_of(kBlanks);
    arguments.emplace_back(line.substr(0, blank));
    if (blank != std::string_view::npos) arguments.push_back(Unquoted(Trimmed(line.substr(blank)), home));
    const ParseResult parsed = ParseOptions(arguments);
    if (!parsed.options) {
      result.error = path_for_messages + ":" + std::to_string(line_number) + ": " + parsed.error;
      return result;
    }
    result.arguments.insert(result.arguments.end(), arguments.begin() + 1, arguments.end());
  }
  return result;
}

OptionsFileResult ReadOptionsFile(const std::filesystem::path& path, const std::string& program_name,
                                  const std::optional<std::string>& home) {
  if (path.empty()) return {};
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return {};
  std::ifstream file(path);
  if (!file) return {{}, "cannot read " + path.string()};
  std::ostringstream text;
  text << file.rdbuf();
  return ParseOptionsFile(text.str(), path.string(), program_name, home);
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
  if (result.arguments.empty()) result.arguments.push_back(program_name);
  if (SkipsOptionsFile(result.arguments, takes_file_names)) return result;
  OptionsFileResult kept = ReadOptionsFile(options_file, program_name, home);
  if (!kept.error.empty()) {
    result.error = std::move(kept.error);
    return result;
  }
  if (kept.arguments.empty()) return result;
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
