#include "app/options.h"

#include <getopt.h>

#include <charconv>
#include <cstdio>

#include "platform/text/quoted_text.h"

namespace talven::app {

namespace {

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
  kGifPalette,
  kNoMouse,
  kGrab,
  kGrabEvery,
  kGrabKeep,
  kGrabRun,
};

constexpr option kLongOptions[] = {
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {"scale", required_argument, nullptr, kScale},
    {"fullscreen", no_argument, nullptr, kFullscreen},
    {"headless", no_argument, nullptr, kHeadless},
    {"frames", required_argument, nullptr, kFrames},
    {"script", required_argument, nullptr, kScript},
    {"screenshot", required_argument, nullptr, kScreenshot},
    {"input", required_argument, nullptr, kInput},
    {"list-inputs", no_argument, nullptr, kListInputs},
    {"sb-base", required_argument, nullptr, kSbBase},
    {"clock", required_argument, nullptr, kClock},
    {"state-dump", required_argument, nullptr, kStateDump},
    {"log-frames", required_argument, nullptr, kLogFrames},
    {"ega", no_argument, nullptr, kEga},
    {"utc", no_argument, nullptr, kUtc},
    {"gif-palette", no_argument, nullptr, kGifPalette},
    {"no-mouse", no_argument, nullptr, kNoMouse},
    {"grab", required_argument, nullptr, kGrab},
    {"grab-every", required_argument, nullptr, kGrabEvery},
    {"grab-keep", required_argument, nullptr, kGrabKeep},
    {"grab-run", required_argument, nullptr, kGrabRun},
    {nullptr, 0, nullptr, 0},
};

constexpr long kMaxFrames = 100'000'000;

bool ParseNumber(const char* text, int base, long& value) {
  const std::string_view view(text);
  const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value, base);
  return error == std::errc{} && end == view.data() + view.size();
}

bool ParseClock(const char* text, platform::DosDateTime& clock) {
  int year, month, day, hour, minute, second;
  char tail;
  if (std::sscanf(text, "%d-%d-%d %d:%d:%d%c", &year, &month, &day, &hour, &minute, &second, &tail) != 6)
    return false;
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59 || hour < 0 ||
      minute < 0 || second < 0 || year < 1980 || year > 2099)
    return false;
  clock = {year, month, day, 0, hour, minute, second, 0};
  return true;
}

}  // namespace

ParseResult ParseOptions(const std::vector<std::string>& arguments) {
  std::vector<std::string> storage(arguments);
  std::vector<char*> argv;
  argv.reserve(storage.size() + 1);
  for (std::string& argument : storage) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(storage.size());

  Options options;
  optind = 0;  // also resets getopt's state between calls
  opterr = 0;
  const auto fail = [](std::string message) { return ParseResult{std::nullopt, std::move(message)}; };
  int id = 0;
  while ((id = getopt_long(argc, argv.data(), "hV", kLongOptions, nullptr)) != -1) {
    long number = 0;
    switch (id) {
      case kHelp:
        options.show_help = true;
        break;
      case kVersion:
        options.show_version = true;
        break;
      case kFullscreen:
        options.fullscreen = true;
        break;
      case kHeadless:
        options.headless = true;
        break;
      case kListInputs:
        options.list_inputs = true;
        break;
      case kEga:
        options.ega = true;
        break;
      case kUtc:
        options.utc = true;
        break;
      case kNoMouse:
        options.no_mouse = true;
        break;
      case kScale:
        if (!ParseNumber(optarg, 10, number) || number < 1 || number > 16)
          return fail(std::string("--scale takes a whole number from 1 to 16, not '") + optarg + "'");
        options.scale = static_cast<int>(number);
        break;
      case kFrames:
        if (!ParseNumber(optarg, 10, number) || number < 1 || number > kMaxFrames)
          return fail("--frames takes a whole number of frames from 1 to " + std::to_string(kMaxFrames) +
                      ", not " + platform::QuoteForMessage(optarg));
        options.frames = static_cast<int>(number);
        break;
      case kScript:
        options.script_path = optarg;
        break;
      case kScreenshot:
        options.screenshot_path = optarg;
        break;
      case kInput:
        options.input = optarg;
        options.input_given = true;
        break;
      case kSbBase: {
        std::string_view text(optarg);
        if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
        if (!ParseNumber(std::string(text).c_str(), 16, number) || number < 0x210 || number > 0x260 ||
            number % 0x10 != 0)
          return fail(std::string("--sb-base takes a port from 210 to 260 in steps of 10 (hex), not '") +
                      optarg + "'");
        options.sb_base_port = static_cast<uint16_t>(number);
        break;
      }
      case kClock: {
        platform::DosDateTime clock;
        if (!ParseClock(optarg, clock))
          return fail(std::string("--clock takes \"YYYY-MM-DD HH:MM:SS\", not '") + optarg + "'");
        options.start_clock = clock;
        break;
      }
      case kStateDump:
        options.state_dump_path = optarg;
        break;
      case kLogFrames:
        options.frame_log_path = optarg;
        break;
      case kGifPalette:
        options.gif_palette = true;
        break;
      case kGrab:
        options.grab.directory = optarg;
        break;
      case kGrabEvery:
        options.grab.every = optarg;
        break;
      case kGrabKeep:
        options.grab.keep = optarg;
        break;
      case kGrabRun:
        options.grab.run = optarg;
        break;
      case '?':
      default: {
        const std::string offending =
            optind > 0 && optind <= argc ? storage[static_cast<size_t>(optind - 1)] : "";
        if (optopt != 0 && optopt < 1000 && optopt != '?')
          return fail(std::string("unknown option '-") + static_cast<char>(optopt) + "'");
        return fail("unknown option or missing value: '" + offending + "'");
      }
    }
  }
  if (optind < argc) return fail("unexpected argument '" + storage[static_cast<size_t>(optind)] + "'");
  return {options, {}};
}

std::string UsageText(const std::string& program_name) {
  return "Usage: " + program_name +
         " [options]\n"
         "The program itself takes no parameters; these options choose how it runs on this machine.\n"
         "  -h, --help             show this text and exit\n"
         "  -V, --version          show the version and exit\n"
         "      --input SPEC       sound input: default (the default capture device), a capture device\n"
         "                         name, an audio file (WAV, FLAC, OGG), tone:HZ, or demo\n"
         "      --list-inputs      list the capture devices and exit\n"
         "      --sb-base HEX      port of the emulated sound card (210..260, default 220)\n"
         "      --scale N          window scale (default: the largest that fits)\n"
         "      --fullscreen       start in fullscreen (Alt-Enter toggles)\n"
         "      --no-mouse         run without a mouse driver (the program then draws its own arrow)\n"
         "      --headless         run without a window on virtual time, as fast as the input allows\n"
         "                         (the default input is then demo)\n"
         "      --frames N         end after N frames, as Alt-X would\n"
         "      --script FILE      feed keys, text and mouse actions at given frames (see README)\n"
         "      --screenshot FILE  write the visible screen as a PNG when the program ends\n"
         "      --clock TIME       headless wall clock at start, \"YYYY-MM-DD HH:MM:SS\"\n"
         "      --utc              the PC's clock runs on UTC instead of the local time\n"
         "      --ega              a display without the 640x480 mode, as an EGA card had\n"
         "      --state-dump FILE  write the status values as key=value lines when the program ends\n"
         "      --log-frames FILE  append one line per frame: wall time in microseconds, frame, MaxFreq, "
         "CpuTime\n"
         "      --gif-palette      saved GIF files also carry the 16 display colours, so that other\n"
         "                         programs show them in their true colours\n"
         "      --grab DIR         every few minutes save the screen as DIR/YYYYMMDD-HHMMZ.png (UTC) and\n"
         "                         DIR/latest.png, and write DIR/index.html to watch them\n"
         "      --grab-every MIN   minutes between pictures, on their multiples in UTC (1..1440, default "
         "10)\n"
         "      --grab-keep N      keep only the newest N timestamped pictures (default: all)\n"
         "      --grab-run PROG    run PROG with each new picture's path (no shell, for at most a period)\n";
}

}  // namespace talven::app
