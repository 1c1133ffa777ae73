/*
 * Turns arguments into TalgrabOptions, as plain text that is not yet checked, and holds the help
 * text. ParseTalgrabArguments handles the options without a value itself and looks the others up
 * in ValueOptions, whose setters store the text in its field. Each setter overwrites what was
 * there, so the last of several equal options wins, and so does an argument over the value in the
 * base. The first argument that cannot be taken ends the parsing with an error and no options.
 */
#include "talgrab/talgrab_options.h"

#include <functional>
#include <map>

namespace talven::talgrab {

namespace {

using Setter = std::function<void(TalgrabOptions&, const std::string&)>;

// The table decides which names take a value: a new option of that kind needs an entry here, a
// field in TalgrabOptions and a line in the help. It is built on the first call and shared by
// later ones.
const std::map<std::string, Setter, std::less<>>& ValueOptions() {
  static const std::map<std::string, Setter, std::less<>> options = {
      {"--input", [](TalgrabOptions& o, const std::string& v) { o.input = v; }},
      {"--start", [](TalgrabOptions& o, const std::string& v) { o.start = v; }},
      {"--dir", [](TalgrabOptions& o, const std::string& v) { o.directory = v; }},
      {"--period", [](TalgrabOptions& o, const std::string& v) { o.period = v; }},
      {"--keep", [](TalgrabOptions& o, const std::string& v) { o.keep = v; }},
      {"--run", [](TalgrabOptions& o, const std::string& v) { o.run = v; }},
      {"--span", [](TalgrabOptions& o, const std::string& v) { o.span = v; }},
      {"--resolution", [](TalgrabOptions& o, const std::string& v) { o.resolution = v; }},
      {"--column", [](TalgrabOptions& o, const std::string& v) { o.column = v; }},
      {"--db-range", [](TalgrabOptions& o, const std::string& v) { o.db_range = v; }},
      {"--db-floor", [](TalgrabOptions& o, const std::string& v) { o.db_floor = v; }},
      {"--palette", [](TalgrabOptions& o, const std::string& v) { o.palette = v; }},
      {"--title", [](TalgrabOptions& o, const std::string& v) { o.title = v; }},
      {"--dial", [](TalgrabOptions& o, const std::string& v) { o.dial = v; }},
      {"--format", [](TalgrabOptions& o, const std::string& v) { o.format = v; }},
      {"--quality", [](TalgrabOptions& o, const std::string& v) { o.quality = v; }},
      {"--stack", [](TalgrabOptions& o, const std::string& v) { o.stack = v; }},
      {"--options-file", [](TalgrabOptions& o, const std::string& v) { o.options_file = v; }},
  };
  return options;
}

}  // namespace

// Whether parsing succeeds depends on the arguments alone, not on the base. TalgrabMain relies on
// this when it parses the same command line a second time over the file's options.
ParsedOptions ParseTalgrabArguments(const std::vector<std::string>& arguments, TalgrabOptions base) {
  TalgrabOptions options = std::move(base);
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Parsing goes on after this, so an unknown argument later on the line is still refused.
    if (argument == "--help" || argument == "-h") {
      options.help = true;
      continue;
    }
    if (argument == "--version") {
      options.version = true;
      continue;
    }
    if (argument == "--no-options-file") {
      options.no_options_file = true;
      continue;
    }
    // The first equals sign splits, so a value may hold more of them: --title=a=b gives the name
    // --title and the value a=b. Without one, substr up to npos takes the whole argument as the
    // name.
    const size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const auto option = ValueOptions().find(name);
    // This also refuses a bare word such as song.wav, and a valueless option given a value, such
    // as --help=yes, since neither name is in the table.
    if (option == ValueOptions().end() || !argument.starts_with("--"))
      return {std::nullopt, "unknown option " + argument + " (see talgrab --help)"};
    // An empty value after the equals sign is passed on as it is; --span= stores an empty text,
    // which the later check refuses.
    if (equals != std::string::npos) {
      option->second(options, argument.substr(equals + 1));
    } else if (i + 1 < arguments.size()) {
      // The next argument is taken whatever it looks like, so --dial --help stores --help as the
      // dial. Moving i on keeps the value from being read as an option itself.
      option->second(options, arguments[++i]);
    } else {
      return {std::nullopt, name + " needs a value"};
    }
  }
  return {options, {}};
}

std::string TalgrabHelp() {
  // The defaults and ranges in this text are written by hand, so a change to the settings or their
  // checks has to be repeated here. It ends with a line break because TalgrabMain may add a line
  // of its own.
  return R"(Usage: talgrab [OPTION]...
A grabber station: one spectrogram picture per period of the input, for publishing.

Input:
  --input VALUE      default (the default capture device), a sound server's source by name or
                     description, a sound file (WAV, FLAC, OGG, MP3), tone:HZ or demo [default]
  --start TIME       "YYYY-MM-DD HH:MM:SS", the UTC time of a recording's first sample: turns the
                     recording into its pictures at full speed
Analysis:
  --span LOW-HIGH    audio hertz shown [1000-1300]
  --resolution HZ    bin width: one pixel row [0.37]
  --column SECONDS   time of one pixel column, 0.1 up [1]
Level and colours:
  --db-range DB      decibels the colours span [25]
  --db-floor DB      fixed lowest level in dB of full scale [follows the noise]
  --palette NAME     viridis, cividis (colour-vision-deficiency safe), inferno, grey, talven [viridis]
Pictures:
  --title TEXT       the header's text: call sign, locator, receiver, antenna
  --dial HZ          the receiver's dial: labels show the radio frequency (dial + audio)
  --format png|jpg   [png]; --quality N: JPEG quality 1-100 [85]
  --dir DIR          where pictures go [.]
  --period MINUTES   one picture per UTC multiple, 1-1440 [10], named YYYYMMDD-HHMMZ
  --keep N           keep the newest N pictures [all]
  --run PROGRAM      run PROGRAM with each new picture's path (an upload)
  --stack N          also write stack.png (or .jpg): the mean power of the last N periods
Other:
  --options-file FILE  read FILE instead of the usual options file
  --no-options-file  read no options file
  --help, --version
Options are read first from $XDG_CONFIG_HOME/talven/talgrab.options (one option a line, as on
the command line); the command line wins. SIGTERM, SIGINT or SIGHUP end it, keeping the current
period in DIR/.talgrab-state for a restart.
)";
}

}  // namespace talven::talgrab
