/*
 * Checks how kept options, one to a line, become command-line arguments, and how these combine
 * with what the user types. ParseOptionsFile is given text directly, ReadOptionsFile a path, and
 * ArgumentsWithOptionsFile a command line together with a path. The tests that mix both sources
 * pass the merged list on to ParseOptions, so they judge the option values that result and not
 * only the list. Files are written into a scratch directory made afresh in each test that needs
 * one.
 */
#include "app/options_file.h"

#include <gtest/gtest.h>

#include "app/options.h"
#include "support/scratch_directory.h"

namespace talven::app {
namespace {

TEST(OptionsFileTest, LinesBecomeArguments) {
  struct Case {
    std::string text;
    std::vector<std::string> arguments;
  };
  // The value is the rest of the line, so an inner space needs no quotes: "  --clock   2026-01-01
  // 12:00:00  " gives two arguments, the outer blanks dropped. Quotes around the value are taken
  // off. Blank lines and # lines give nothing, and a carriage return does not end up in the
  // argument. "--input=tone:700" stays one argument.
  const std::vector<Case> cases = {
      {"", {}},
      {"# a station\n\n   \n--input tone:1000\n", {"--input", "tone:1000"}},
      {"--scale 2\r\n--fullscreen\r\n", {"--scale", "2", "--fullscreen"}},
      {"  --clock   2026-01-01 12:00:00  ", {"--clock", "2026-01-01 12:00:00"}},
      {"--clock \"2026-01-01 12:00:00\"", {"--clock", "2026-01-01 12:00:00"}},
      {"--directory '/srv/my station'", {"--directory", "/srv/my station"}},
      {"--directory ~/station\n--script ~", {"--directory", "/home/op/station", "--script", "/home/op"}},
      {"--input=tone:700", {"--input=tone:700"}},
      {"--local-time\n--gif-no-palette", {"--local-time", "--gif-no-palette"}},
  };
  for (const Case& test : cases) {
    // The last argument is the home directory that "~" stands for, so "~/station" becomes
    // "/home/op/station".
    const OptionsFileResult result = ParseOptionsFile(test.text, "options", "talven", "/home/op");
    EXPECT_EQ(result.error, "") << test.text;
    EXPECT_EQ(result.arguments, test.arguments) << test.text;
  }
}

TEST(OptionsFileTest, ABadLineIsNamedByFileAndLine) {
  struct Case {
    std::string text;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"--scale 2\n\n--bogus\n", "/cfg/options:3: unknown option or missing value: '--bogus'"},
      {"--frames\n", "/cfg/options:1: unknown option or missing value: '--frames'"},
      {"--fullscreen yes\n", "/cfg/options:1: unexpected argument 'yes'"},
      {"# pictures\nA.GIF\n", "/cfg/options:2: unexpected argument 'A.GIF'"},
  };
  for (const Case& test : cases) {
    const OptionsFileResult result = ParseOptionsFile(test.text, "/cfg/options", "talven", std::nullopt);
    EXPECT_EQ(result.error, test.error) << test.text;
  }
}

TEST(OptionsFileTest, TheCommandLineWinsOverTheFile) {
  testing::ScratchDirectory scratch;
  scratch.WriteFile("options", "--input tone:700\n--scale 3\n--local-time\n--gif-no-palette\n");
  const OptionsFileResult kept = ReadOptionsFile(scratch.Path() / "options", "talven", std::nullopt);
  ASSERT_EQ(kept.error, "");
  std::vector<std::string> arguments{"talven"};
  // The file's arguments go after the program's name and before the typed ones, because the later
  // of two counts: "tone:700" then "tone:1000" gives "tone:1000", while the scale of 3, not given
  // again, stays.
  arguments.insert(arguments.end(), kept.arguments.begin(), kept.arguments.end());
  for (const char* given : {"--input", "tone:1000", "--utc", "--gif-palette"}) arguments.emplace_back(given);
  const ParseResult parsed = ParseOptions(arguments);
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_EQ(parsed.options->input, "tone:1000");
  EXPECT_EQ(parsed.options->scale, 3);
  EXPECT_FALSE(parsed.options->local_time);
  EXPECT_TRUE(parsed.options->gif_palette);
}

TEST(OptionsFileTest, AMissingFileGivesNothing) {
  testing::ScratchDirectory scratch;
  // Neither the "talven" directory nor the file exists in the scratch directory; that counts as
  // nothing kept, not as an error.
  const OptionsFileResult kept =
      ReadOptionsFile(scratch.Path() / "talven" / "options", "talven", std::nullopt);
  EXPECT_EQ(kept.error, "");
  EXPECT_TRUE(kept.arguments.empty());
}

// A kept option switched off on the command line: --no-grab turns off the file's grabber (a --grab
// after it turns it on again), --no-options-file reads none (also with a fault on the command line),
// and --help names the file and what it gave only when it gave something.
TEST(OptionsFileTest, KeptOptionsSwitchedOffOnTheCommandLine) {
  testing::ScratchDirectory scratch;
  scratch.WriteFile("options", "--grab /srv/station\n--grab-every 5\n--scale 3\n");
  scratch.WriteFile("broken", "--bogus\n");
  scratch.WriteFile("empty", "# nothing kept\n");
  // The note is compared whole: the path, then the file's arguments on one line with single spaces
  // between them.
  const std::string kept_note = "Options read from " + (scratch.Path() / "options").string() +
                                ": --grab /srv/station --grab-every 5 --scale 3\n";
  struct Case {
    const char* name;
    const char* file;
    std::vector<std::string> command_line;
    std::optional<std::string> grab;  // the grabber's directory
    int scale;
    std::string note;  // what --help adds
    // When not empty, a part of the expected error; the case's other fields are then not looked
    // at.
    std::string error;
  };
  for (const Case& c : {
           Case{"kept", "options", {"talven"}, "/srv/station", 3, kept_note, ""},
           Case{"--no-grab", "options", {"talven", "--no-grab"}, std::nullopt, 3, kept_note, ""},
           Case{"--grab after --no-grab",
                "options",
                {"talven", "--no-grab", "--grab", "d"},
                "d",
                3,
                kept_note,
                ""},
           Case{"--no-options-file", "options", {"talven", "--no-options-file"}, std::nullopt, 0, "", ""},
           Case{"abbreviated", "options", {"talven", "--no-options"}, std::nullopt, 0, "", ""},
           Case{"not read with a fault", "broken", {"talven", "--no-options-file", "--bogus"}, {}, 0, "", ""},
           Case{"a bad line", "broken", {"talven"}, {}, 0, "", "broken:1: unknown option"},
           Case{"nothing kept", "empty", {"talven"}, std::nullopt, 0, "", ""},
       }) {
    SCOPED_TRACE(c.name);
    const ProgramArguments given =
        ArgumentsWithOptionsFile(c.command_line, scratch.Path() / c.file, "talven", std::nullopt, false);
    // Only a part is searched for, since the message may carry the scratch directory's path before
    // "broken:1:".
    if (!c.error.empty()) {
      EXPECT_NE(given.error.find(c.error), std::string::npos) << given.error;
      continue;
    }
    EXPECT_EQ(given.error, "");
    EXPECT_EQ(OptionsFileNote(given), c.note);
    // Here the command line itself holds the unknown option, which ParseOptions would refuse. The
    // case is done once the empty error above has shown that the broken file was not read.
    if (c.command_line.back() == "--bogus") continue;
    const ParseResult parsed = ParseOptions(given.arguments);
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->grab.directory, c.grab);
    EXPECT_EQ(parsed.options->scale, c.scale);
    // Without a grabber its interval must be unset too: --no-grab drops the file's "--grab-every
    // 5" along with its directory.
    if (!c.grab) {
      EXPECT_FALSE(parsed.options->grab.every);
    }
  }
}

}  // namespace
}  // namespace talven::app
