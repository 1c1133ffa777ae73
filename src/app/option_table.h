#pragma once
#include <span>
#include <string>
#include <string_view>

namespace talven::app {

// getopt's value for each option.
enum OptionId : int {
  kHelp = 'h',
  kVersion = 'V',
  kScale = 1000,
  kFullscreen,
  kHeadless,
  kFrames,
  kScript,
  kScreenshot,
  kInput,
  kListInputs,
  kSbBase,
  kClock,
  kStateDump,
  kLogFrames,
  kEga,
  kUtc,
  kLocalTime,
  kGifPalette,
  kGifNoPalette,
  kNoMouse,
  kDirectory,
  kInPictures,
  kGrab,
  kGrabEvery,
  kGrabKeep,
  kGrabRun,
  kNoGrab,
  kNoOptionsFile,
};

// Which programs' --help lists an option. Every program accepts every option; the viewer ignores
// those it does not use.
enum class Listed { kBoth, kSpectrogram, kNowhere };

// One option of the programs: the one source of its name, its value, and the line --help gives it.
// The manual pages and the README say the same (tests/app/option_docs_test.cpp holds them to it).
struct OptionEntry {
  std::string_view name;      // the long name, without "--"
  char short_name;            // '\0' when there is none
  std::string_view argument;  // what --help calls its value; empty for a switch
  OptionId id;
  Listed listed;
  std::string_view help;               // --help's text; a '\n' starts a continued line
  std::string_view spectrogram_extra;  // a further line in talven's --help only
};

std::span<const OptionEntry> OptionTable();

// One line of the keys and mouse actions talven's --help lists; `keys` names one key or several
// separated by blanks ("+ -"), a key given twice as "F6 F6".
struct KeyEntry {
  std::string_view keys;
  std::string_view help;
  bool in_menu;  // works in the utilities menu only
};

std::span<const KeyEntry> KeyTable();
std::span<const KeyEntry> MouseTable();

}  // namespace talven::app
