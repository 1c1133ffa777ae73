#pragma once
#include <optional>
#include <string>
#include <vector>

namespace talven::talgrab {

// The options as given, before any is checked; the options file's come first, so the command line's
// value wins.
struct TalgrabOptions {
  std::string input = "default";
  std::optional<std::string> start;  // the recording's first sample, UTC: a batch run
  std::string directory = ".";
  std::optional<std::string> period;
  std::optional<std::string> keep;
  std::optional<std::string> run;
  std::optional<std::string> span;
  std::optional<std::string> resolution;
  std::optional<std::string> column;
  std::optional<std::string> db_range;
  std::optional<std::string> db_floor;
  std::optional<std::string> palette;
  std::string title;
  std::optional<std::string> dial;
  std::optional<std::string> format;
  std::optional<std::string> quality;
  std::optional<std::string> stack;
  std::optional<std::string> options_file;  // instead of the usual one (a service's instance)
  bool no_options_file = false;
  bool help = false;
  bool version = false;
};

struct ParsedOptions {
  std::optional<TalgrabOptions> options;
  std::string error;  // the line refusing an argument
};

// Reads the arguments (argv without the program's name) over `base`: "--name VALUE" or
// "--name=VALUE".
ParsedOptions ParseTalgrabArguments(const std::vector<std::string>& arguments, TalgrabOptions base = {});

// The --help text, without the options file's line.
std::string TalgrabHelp();

}  // namespace talven::talgrab
