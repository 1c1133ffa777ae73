/*
 * Turns a command line into an Options value or an error message, and writes the help texts.
 * ParseOptions runs getopt_long over a private copy of the arguments and stores each value as it
 * comes, so where an option is repeated the later one wins. The first bad value ends the parse,
 * and no partly filled Options is returned. UsageText and KeysText read the shared tables and
 * leave the column layout to AppendEntry. Parsing works through getopt's global variables, so two
 * calls must not run at the same time.
 */
#include "app/options.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "app/option_table.h"
#include "text/quoted_text.h"

namespace talven::app {

namespace {

// getopt's table, from the program's table of options.
const option* LongOptions() {
  // Built on the first call and kept, so the returned pointer stays valid. The null flag field
  // makes getopt_long return entry.id, which is what ParseOptions switches on. The closing
  // all-zero entry is how getopt_long finds the end of the array.
  static const std::vector<option> table = [] {
    std::vector<option> options;
    for (const OptionEntry& entry : OptionTable())
      options.push_back(
          {entry.name.data(), entry.argument.empty() ? no_argument : required_argument, nullptr, entry.id});
    options.push_back({nullptr, 0, nullptr, 0});
    return options;
  }();
  return table.data();
}

// Small enough for the int that the checked number is cast to.
constexpr long kMaxFrames = 100'000'000;

// Only the name's letters are lowered, so kExtension itself must stay in lower case. "shot.PNG"
// passes.
bool EndsWithPng(std::string_view name) {
  constexpr std::string_view kExtension = ".png";
  if (name.size() < kExtension.size()) return false;
  const std::string_view tail = name.substr(name.size() - kExtension.size());
  return std::equal(tail.begin(), tail.end(), kExtension.begin(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// Succeeds only if the whole text is one number: "12x" stops early, an empty text has no digits,
// and a value too large for long reports an error. Blanks and a leading plus are refused too. A
// minus sign is accepted, so callers check the lower bound themselves.
bool ParseNumber(const char* text, int base, long& value) {
  const std::string_view view(text);
  const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value, base);
  return error == std::errc{} && end == view.data() + view.size();
}

bool ParseClock(const char* text, platform::DosDateTime& clock) {
  int year, month, day, hour, minute, second;
  char tail;
  // The seventh conversion catches trailing text: "2024-01-02 03:04:05" yields 6, and the same
  // with an "x" after it yields 7 and is refused.
  if (std::sscanf(text, "%d-%d-%d %d:%d:%d%c", &year, &month, &day, &hour, &minute, &second, &tail) != 6)
    return false;
  // The tests below zero are needed because %d accepts a sign. DOS dates begin in 1980.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59 || hour < 0 ||
      minute < 0 || second < 0 || year < 1980 || year > 2099)
    return false;
  clock = {year, month, day, 0, hour, minute, second, 0};
  return true;
}

}  // namespace

// The first argument is taken as the program's name and skipped, as getopt does with argv[0]. The
// copy in storage exists because getopt wants writable char pointers; optarg points into it, so it
// must outlive the loop.
ParseResult ParseOptions(const std::vector<std::string>& arguments, bool takes_file_names) {
  std::vector<std::string> storage(arguments);
  std::vector<char*> argv;
  argv.reserve(storage.size() + 1);
  for (std::string& argument : storage) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(storage.size());

  Options options;
  optind = 0;  // also resets getopt's state between calls
  // Keeps getopt from printing its own message, since the caller gets one in the result.
  opterr = 0;
  const auto fail = [](std::string message) { return ParseResult{std::nullopt, std::move(message)}; };
  int id = 0;
  while ((id = getopt_long(argc, argv.data(), "hV", LongOptions(), nullptr)) != -1) {
    long number = 0;
    switch (id) {
      case kHelp:
        // Only a flag is set and parsing goes on, so a bad option after --help still makes the
        // call fail.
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
        // from_chars does not take a "0x" prefix, so it is removed first. "0x220" and "220" both
        // give 0x220, while "225" fails the test for multiples of 0x10.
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
      case kNoGrab:
        // Clears the directory along with the other grab settings. A --grab that follows still
        // takes effect, because options apply in order.
        options.grab = {};
        break;
      case kNoOptionsFile:
        options.no_options_file = true;
        break;
      case '?':
      default: {
        // From argv, which getopt reorders (non-options after the options), rather than in the order given.
        const std::string offending =
            optind > 0 && optind <= argc ? argv[static_cast<size_t>(optind - 1)] : "";
        // For an unknown short option optopt holds its character. For a long option lacking its
        // value it holds the id, which from kScale on is 1000 or more, and such cases go to the
        // general message below.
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
  // optind now stands at the first file name; without any, it equals argc and the loop does
  // nothing.
  for (int index = optind; index < argc; ++index)
    options.picture_files.emplace_back(argv[static_cast<size_t>(index)]);
  return {options, {}};
}

namespace {

// One entry of --help: its names from the left margin (`indent`), its text from a fixed column, a
// continued line starting at that column.
constexpr size_t kHelpColumn = 25;

void AppendEntry(std::string& text, size_t indent, std::string_view names, std::string_view help) {
  std::string line(indent, ' ');
  line += names;
  // At least two blanks follow the names, even past the column. "--screenshot FILE" with its
  // indent of 2 and the 4 places for a short name ends at 23, so its text starts exactly at 25. A
  // longer entry would push its first line to the right, while continued lines stay at 25.
  line.resize(std::max(line.size() + 2, kHelpColumn), ' ');
  text += line;
  for (const char character : help) {
    text += character;
    if (character == '\n') text.append(kHelpColumn, ' ');
  }
  text += '\n';
}

}  // namespace

std::string UsageText(const std::string& program_name, bool viewer) {
  std::string text = "Usage: " + program_name + " [options]" + (viewer ? " [FILE.GIF...]" : "") + "\n";
  text += "The program itself takes no parameters; these options choose how it runs on this machine.\n";
  for (const OptionEntry& entry : OptionTable()) {
    if (entry.listed == Listed::kNowhere || (viewer && entry.listed == Listed::kSpectrogram)) continue;
    std::string names = entry.short_name != '\0' ? std::string{'-', entry.short_name, ','} : std::string();
    // Pads "-h," to four characters, or an empty text to four blanks, so that the long names line
    // up.
    names.resize(4, ' ');
    names += "--";
    names += entry.name;
    if (!entry.argument.empty()) names += " " + std::string(entry.argument);
    AppendEntry(text, 2, names, entry.help);
    // With no indent and no names the padding fills the whole left column, so the extra line
    // appears as a continuation of the entry above.
    if (!viewer && !entry.spectrogram_extra.empty()) AppendEntry(text, 0, "", entry.spectrogram_extra);
  }
  text +=
      "Options are also read from $XDG_CONFIG_HOME/talven/options (~/.config/talven/options), one a\n"
      "line; the command line wins.\n";
  return text;
}

std::string KeysText() {
  std::string text = "Keys:\n";
  for (const KeyEntry& key : KeyTable()) AppendEntry(text, key.in_menu ? 4 : 2, key.keys, key.help);
  text += "Mouse:\n";
  for (const KeyEntry& action : MouseTable()) AppendEntry(text, 2, action.keys, action.help);
  return text;
}

}  // namespace talven::app
