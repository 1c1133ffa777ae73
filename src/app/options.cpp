#include "app/options.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "text/quoted_text.h"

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
    {"local-time", no_argument, nullptr, kLocalTime},
    {"gif-palette", no_argument, nullptr, kGifPalette},
    {"gif-no-palette", no_argument, nullptr, kGifNoPalette},
    {"no-mouse", no_argument, nullptr, kNoMouse},
    {"directory", required_argument, nullptr, kDirectory},
    {"in-pictures", no_argument, nullptr, kInPictures},
    {"grab", required_argument, nullptr, kGrab},
    {"grab-every", required_argument, nullptr, kGrabEvery},
    {"grab-keep", required_argument, nullptr, kGrabKeep},
    {"grab-run", required_argument, nullptr, kGrabRun},
    {nullptr, 0, nullptr, 0},
};

constexpr long kMaxFrames = 100'000'000;

bool EndsWithPng(std::string_view name) {
  constexpr std::string_view kExtension = ".png";
  if (name.size() < kExtension.size()) return false;
  const std::string_view tail = name.substr(name.size() - kExtension.size());
  return std::equal(tail.begin(), tail.end(), kExtension.begin(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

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

ParseResult ParseOptions(const std::vector<std::string>& arguments, bool takes_file_names) {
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
      // --utc and --gif-palette name the defaults; they stay for the scripts that give them, and win
      // over an options file that says otherwise.
      case kUtc:
        options.local_time = false;
        break;
      case kLocalTime:
        options.local_time = true;
        break;
      case kNoMouse:
        options.no_mouse = true;
        break;
      case kScale:
        if (!ParseNumber(optarg, 10, number) || number < 1 || number > 16)
          return fail("--scale takes a whole number from 1 to 16, not " + platform::QuoteForMessage(optarg));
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
        // The file is PNG data whatever its name says; a name that says otherwise is a mistake.
        if (!EndsWithPng(optarg))
          return fail("--screenshot takes a file name ending in .png, not " +
                      platform::QuoteForMessage(optarg));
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
          return fail("--sb-base takes a port from 210 to 260 in steps of 10 (hex), not " +
                      platform::QuoteForMessage(optarg));
        options.sb_base_port = static_cast<uint16_t>(number);
        break;
      }
      case kClock: {
        platform::DosDateTime clock;
        if (!ParseClock(optarg, clock))
          return fail("--clock takes \"YYYY-MM-DD HH:MM:SS\", not " + platform::QuoteForMessage(optarg));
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
      case kGifNoPalette:
        options.gif_palette = false;
        break;
      case kDirectory:
        if (*optarg == '\0') return fail("--directory takes the name of a directory");
        options.directory = optarg;
        break;
      case kInPictures:
        options.in_pictures = true;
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
        // From argv, which getopt reorders (non-options after the options), rather than in the order given.
        const std::string offending =
            optind > 0 && optind <= argc ? argv[static_cast<size_t>(optind - 1)] : "";
        if (optopt != 0 && optopt < 1000 && optopt != '?')
          return fail("unknown option " +
                      platform::QuoteForMessage(std::string("-") + static_cast<char>(optopt)));
        return fail("unknown option or missing value: " + platform::QuoteForMessage(offending));
      }
    }
  }
  // getopt has moved the names that are not options to the end, in argv rather than in storage.
  if (optind < argc && !takes_file_names)
    return fail("unexpected argument " + platform::QuoteForMessage(argv[static_cast<size_t>(optind)]));
  for (int index = optind; index < argc; ++index)
    options.picture_files.emplace_back(argv[static_cast<size_t>(index)]);
  return {options, {}};
}

std::string UsageText(const std::string& program_name, bool viewer) {
  // The viewer accepts the spectrogram's options and ignores them; its help lists only its own.
  struct Line {
    const char* text;
    bool spectrogram_only;
  };
  static constexpr Line kLines[] = {
      {"The program itself takes no parameters; these options choose how it runs on this machine.\n", false},
      {"  -h, --help             show this text and exit\n", false},
      {"  -V, --version          show the version and exit\n", false},
      {"      --input SPEC       sound input: default (the default capture device), a capture device\n"
       "                         name, an audio file (WAV, FLAC, OGG), tone:HZ, or demo\n",
       true},
      {"      --list-inputs      list the capture devices and exit\n", true},
      {"      --sb-base HEX      port of the emulated sound card (210..260, default 220)\n", true},
      {"      --scale N          window scale (default: the largest that fits)\n", false},
      {"      --fullscreen       start in fullscreen (Alt-Enter toggles)\n", false},
      {"      --no-mouse         run without a mouse driver (the program then draws its own arrow)\n", true},
      {"      --headless         run without a window on virtual time, as fast as the input allows\n", false},
      {"                         (the default input is then demo)\n", true},
      {"      --frames N         end after N frames, as Alt-X would\n", true},
      {"      --script FILE      feed keys, text and mouse actions at given frames (see README)\n", false},
      {"      --screenshot FILE  write the visible screen as a PNG when the program ends\n", false},
      {"      --clock TIME       headless wall clock at start, \"YYYY-MM-DD HH:MM:SS\"\n", true},
      {"      --local-time       the PC's clock runs on the local time instead of UTC\n", true},
      {"      --ega              a display without the 640x480 mode, as an EGA card had\n", false},
      {"      --state-dump FILE  write the status values as key=value lines when the program ends\n", true},
      {"      --log-frames FILE  append one line per frame: wall time in microseconds, frame, MaxFreq, "
       "CpuTime\n",
       true},
      {"      --gif-no-palette   saved GIF files without a colour table, as on the PC (other viewers\n"
       "                         then show them in grey)\n",
       true},
      {"      --directory DIR    save, list and view pictures in DIR rather than the current directory\n",
       true},
      {"      --in-pictures      without --directory: in the user's pictures directory\n", true},
      {"      --grab DIR         every few minutes save the screen as DIR/YYYYMMDD-HHMMZ.png (UTC) and\n"
       "                         DIR/latest.png, and write DIR/index.html to watch them\n",
       true},
      {"      --grab-every MIN   minutes between pictures, on their multiples in UTC (1..1440, default 10)\n",
       true},
      {"      --grab-keep N      keep only the newest N timestamped pictures (default: all)\n", true},
      {"      --grab-run PROG    run PROG with each new picture's path (no shell, for at most a period)\n",
       true},
      {"Options are also read from $XDG_CONFIG_HOME/talven/options (~/.config/talven/options), one a\n"
       "line; the command line wins.\n",
       false},
  };
  std::string text = "Usage: " + program_name + " [options]" + (viewer ? " [FILE.GIF...]" : "") + "\n";
  for (const Line& line : kLines)
    if (!viewer || !line.spectrogram_only) text += line.text;
  return text;
}

std::string KeysText() {
  return "Keys:\n"
         "  + -                    raise, lower the gain\n"
         "  C                      clear the waterfall\n"
         "  F1                     utilities menu (Esc leaves it); in the menu:\n"
         "    F3                   640x480 (420 rows of waterfall, offered for saving when full) and back\n"
         "    F4                   hours added to the clock (\"Z\" labels)\n"
         "    F8                   list the saved pictures and view them (talview)\n"
         "    F9                   VU meter on and off\n"
         "  F2                     mark a rectangle on the waterfall with the mouse\n"
         "  F5                     move to the next page change\n"
         "  F6 F6                  (within two seconds) a time label with seconds at the right edge\n"
         "  F7                     save the screen as a GIF under a typed name\n"
         "  Alt-=                  the 900 Hz test tone on and off\n"
         "  Alt--                  run the auxiliary program\n"
         "  Alt-Enter              fullscreen on and off\n"
         "  Alt-X                  end the program\n"
         "Mouse:\n"
         "  left click             the frequency under the pointer (\"Freq:\")\n"
         "  right click            after a left click: the offset from there\n";
}

}  // namespace talven::app
