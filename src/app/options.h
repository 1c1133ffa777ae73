#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "grabber/grab_settings.h"
#include "platform/time/clock.h"

namespace talven::app {

// Options of the platform layer. The programs themselves take no parameters: everything the
// operator sets is a constant of the program; these only choose how the PC is played on Linux.
struct Options {
  bool show_help = false;
  bool show_version = false;
  bool list_inputs = false;
  bool headless = false;
  bool fullscreen = false;
  int scale = 0;    // 0: the largest integer scale that fits the desktop
  int frames = -1;  // -1: run until the program ends by itself
  std::string script_path;
  std::string screenshot_path;
  std::string input = "default";
  bool input_given = false;
  uint16_t sb_base_port = 0x220;
  std::optional<platform::DosDateTime> start_clock;  // headless wall clock at start
  bool local_time = false;                           // the PC's clock on local time rather than UTC
  bool ega = false;                                  // a display whose tallest mode is 640x350
  std::string state_dump_path;
  std::string frame_log_path;
  bool gif_palette = true;   // saved GIF files carry a global colour table
  bool no_mouse = false;     // the machine has no mouse driver
  std::string directory;     // where talven saves and lists its pictures; empty: the current directory
  bool in_pictures = false;  // without a directory given: the user's pictures directory
  std::vector<std::string> picture_files;  // talview's pictures named on its command line
  grabber::GrabOptions grab;               // the unattended grabber, checked at start
  bool no_options_file = false;            // the options file is not read
};

struct ParseResult {
  std::optional<Options> options;  // empty on error
  std::string error;               // one line naming the bad option
};

// The first argument is the program's name. Names after the options are refused, unless
// `takes_file_names` (talview's pictures).
ParseResult ParseOptions(const std::vector<std::string>& arguments, bool takes_file_names = false);
// The options the program uses: the viewer's list leaves out the spectrogram's own.
std::string UsageText(const std::string& program_name, bool viewer);
// talven's keys and mouse actions, for its --help.
std::string KeysText();

}  // namespace talven::app
