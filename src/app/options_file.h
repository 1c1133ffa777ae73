#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talven::app {

// Options kept between runs, so that a station's settings survive restarts: one option a line, as
// on the command line ("--input tone:1000", "--scale 2", "--clock 2026-01-01 12:00:00"); the
// value is the rest of the line, quotes around it are dropped and a leading "~/" is the home
// directory. Blank lines and lines starting with '#' are skipped. They come before the command
// line's arguments, so the command line wins.
struct OptionsFileResult {
  std::vector<std::string> arguments;
  std::string error;  // "FILE:LINE: what is wrong", or empty
};

// The arguments of the file's text; each line is checked as an option of `program_name` on its own.
OptionsFileResult ParseOptionsFile(std::string_view text, const std::string& path_for_messages,
                                   const std::string& program_name, const std::optional<std::string>& home);

// Reads the file at `path`; a missing file (or an empty path) gives no arguments.
OptionsFileResult ReadOptionsFile(const std::filesystem::path& path, const std::string& program_name,
                                  const std::optional<std::string>& home);

// The arguments a program runs with: its name, the options file's lines, then the command line's own
// arguments, unless the command line says --no-options-file.
struct ProgramArguments {
  std::vector<std::string> arguments;
  std::filesystem::path options_file;  // the file the options came from; empty when none were read
  std::vector<std::string> kept;       // the arguments read from it
  std::string error;                   // a bad line of the file, as ParseOptionsFile names it
};

// `command_line` is argv, the program's name first (an empty one gets `program_name`).
ProgramArguments ArgumentsWithOptionsFile(const std::vector<std::string>& command_line,
                                          const std::filesystem::path& options_file,
                                          const std::string& program_name,
                                          const std::optional<std::string>& home, bool takes_file_names);

// For --help: where options were read from, and which; empty when none were.
std::string OptionsFileNote(const ProgramArguments& arguments);

}  // namespace talven::app
