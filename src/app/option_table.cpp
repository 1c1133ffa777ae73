/*
 * Holds the option, key and mouse tables as constant data and hands them out as spans. The option
 * parser builds getopt's long-option array from name, argument and id, while the help text is laid
 * out from the remaining columns as well. A row therefore changes both what is accepted and what
 * is printed. Rows are printed in the order they stand here, so their order is the order the user
 * reads.
 */
#include "app/option_table.h"

namespace talven::app {

namespace {

// A new option needs three things: an OptionId, a row here and a case in ParseOptions; without the
// case it is accepted by getopt and then reported as unknown. The argument column does double
// duty: a non-empty text such as "HEX" makes the option demand a value, and an empty one makes it
// a switch. Names must stay string literals, because getopt receives the bare pointer and needs
// the terminating zero. A short name also has to appear in the short-option string passed to
// getopt_long, and its id must be that same character, as with 'h' and kHelp.
constexpr OptionEntry kOptions[] = {
    {"help", 'h', "", kHelp, Listed::kBoth, "show this text and exit", ""},
    {"version", 'V', "", kVersion, Listed::kBoth, "show the version and exit", ""},
    {"input", '\0', "SPEC", kInput, Listed::kSpectrogram,
     "sound input: default (the default capture device), a capture device\n"
     "name, an audio file (WAV, FLAC, OGG), tone:HZ, or demo",
     ""},
    {"list-inputs", '\0', "", kListInputs, Listed::kSpectrogram, "list the capture devices and exit", ""},
    {"sb-base", '\0', "HEX", kSbBase, Listed::kSpectrogram,
     "port of the emulated sound card (210..260, default 220)", ""},
    {"scale", '\0', "N", kScale, Listed::kBoth, "window scale (default: the largest that fits)", ""},
    {"fullscreen", '\0', "", kFullscreen, Listed::kBoth, "start in fullscreen (Alt-Enter toggles)", ""},
    {"no-mouse", '\0', "", kNoMouse, Listed::kSpectrogram,
     "run without a mouse driver (the program then draws its own arrow)", ""},
    {"headless", '\0', "", kHeadless, Listed::kBoth,
     "run without a window on virtual time, as fast as the input allows", "(the default input is then demo)"},
    {"frames", '\0', "N", kFrames, Listed::kSpectrogram, "end after N frames, as Alt-X would", ""},
    {"script", '\0', "FILE", kScript, Listed::kBoth,
     "feed keys, text and mouse actions at given frames (see README)", ""},
    {"screenshot", '\0', "FILE", kScreenshot, Listed::kBoth,
     "write the visible screen as a PNG when the program ends", ""},
    {"clock", '\0', "TIME", kClock, Listed::kSpectrogram,
     "headless wall clock at start, \"YYYY-MM-DD HH:MM:SS\"", ""},
    {"utc", '\0', "", kUtc, Listed::kNowhere, "", ""},
    {"local-time", '\0', "", kLocalTime, Listed::kSpectrogram,
     "the PC's clock runs on the local time instead of UTC", ""},
    {"ega", '\0', "", kEga, Listed::kBoth, "a display without the 640x480 mode, as an EGA card had", ""},
    {"state-dump", '\0', "FILE", kStateDump, Listed::kSpectrogram,
     "write the status values as key=value lines when the program ends", ""},
    {"log-frames", '\0', "FILE", kLogFrames, Listed::kSpectrogram,
     "append one line per frame: wall time in microseconds, frame, MaxFreq, CpuTime", ""},
    {"gif-palette", '\0', "", kGifPalette, Listed::kNowhere, "", ""},
    {"gif-no-palette", '\0', "", kGifNoPalette, Listed::kSpectrogram,
     "saved GIF files without a colour table, as on the PC (other viewers\n"
     "then show them in grey)",
     ""},
    {"directory", '\0', "DIR", kDirectory, Listed::kSpectrogram,
     "save, list and view pictures in DIR rather than the current directory", ""},
    {"in-pictures", '\0', "", kInPictures, Listed::kSpectrogram,
     "without --directory: in the user's pictures directory", ""},
    {"grab", '\0', "DIR", kGrab, Listed::kSpectrogram,
     "every few minutes save the screen as DIR/YYYYMMDD-HHMMZ.png (UTC) and\n"
     "DIR/latest.png, and write DIR/index.html to watch them",
     ""},
    {"grab-every", '\0', "MIN", kGrabEvery, Listed::kSpectrogram,
     "minutes between pictures, on their multiples in UTC (1..1440, default 10)", ""},
    {"grab-keep", '\0', "N", kGrabKeep, Listed::kSpectrogram,
     "keep only the newest N timestamped pictures (default: all)", ""},
    {"grab-run", '\0', "PROG", kGrabRun, Listed::kSpectrogram,
     "run PROG with each new picture's path (no shell, for at most a period)", ""},
    {"no-grab", '\0', "", kNoGrab, Listed::kSpectrogram,
     "no grabber: turns off --grab and its options given before it (as in\n"
     "the options file)",
     ""},
    {"no-options-file", '\0', "", kNoOptionsFile, Listed::kBoth, "read no options file", ""},
};

// The rows marked true are indented further and must directly follow the F1 row, whose text ends
// in "in the menu:" and introduces them. Moving one elsewhere would leave it indented under a key
// it has nothing to do with.
constexpr KeyEntry kKeys[] = {
    {"+ -", "raise, lower the gain", false},
    {"C", "clear the waterfall", false},
    {"F1", "utilities menu (Esc leaves it); in the menu:", false},
    {"F3", "640x480 (420 rows of waterfall, offered for saving when full) and back", true},
    {"F4", "hours added to the clock (\"Z\" labels)", true},
    {"F8", "list the saved pictures and view them (talview)", true},
    {"F9", "VU meter on and off", true},
    {"F2", "mark a rectangle on the waterfall with the mouse", false},
    {"F5", "move to the next page change", false},
    {"F6 F6", "(within two seconds) a time label with seconds at the right edge", false},
    {"F7", "save the screen as a GIF under a typed name", false},
    {"Alt-=", "the 900 Hz test tone on and off", false},
    {"Alt--", "run the auxiliary program", false},
    {"Alt-Enter", "fullscreen on and off", false},
    {"Alt-X", "end the program", false},
};

// Printed under its own heading after the keys. The in_menu flag is not looked at for these rows,
// so it stays false.
constexpr KeyEntry kMouse[] = {
    {"left click", "the frequency under the pointer (\"Freq:\")", false},
    {"right click", "after a left click: the offset from there", false},
};

}  // namespace

// The spans view arrays that live as long as the program, so callers may keep them and the
// pointers inside. Each takes its length from its array, so adding a row needs no count to be
// updated.
std::span<const OptionEntry> OptionTable() { return kOptions; }
std::span<const KeyEntry> KeyTable() { return kKeys; }
std::span<const KeyEntry> MouseTable() { return kMouse; }

}  // namespace talven::app
