/*
 * Checks how ParseOptions turns a command line into option values, or into an error that names the
 * argument at fault, and what UsageText prints for each of the two programs. Most tests go through
 * Parse, which supplies the program's name; the viewer's test calls ParseOptions itself with true
 * as second argument, and bare file names are then accepted. A result holds options only when
 * parsing succeeded, so the tests assert that before they read a value.
 */
#include "app/options.h"

#include <gtest/gtest.h>

namespace talven::app {
namespace {

// Takes the list by value, so putting the name in front leaves the caller's test case unchanged.
// ParseOptions expects the program's name as the first element, as in argv.
ParseResult Parse(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "talven");
  return ParseOptions(arguments);
}

TEST(OptionsTest, DefaultsWithoutArguments) {
  const ParseResult result = Parse({});
  ASSERT_TRUE(result.options);
  EXPECT_EQ(result.options->input, "default");
  EXPECT_EQ(result.options->sb_base_port, 0x220);
  // -1 stands for "not given". It cannot be mistaken for a given count, since --frames refuses
  // anything below 1.
  EXPECT_EQ(result.options->frames, -1);
  EXPECT_FALSE(result.options->headless);
  EXPECT_FALSE(result.options->local_time);
  EXPECT_FALSE(result.options->ega);
  EXPECT_TRUE(result.options->gif_palette);
  EXPECT_FALSE(result.options->no_mouse);
  // Empty means "not given" here as well; an empty --directory on the command line is refused.
  EXPECT_EQ(result.options->directory, "");
  EXPECT_FALSE(result.options->in_pictures);
}

TEST(OptionsTest, ReadsEveryPlatformOption) {
  // The switches and the values with a default checked above are set to something else, so an
  // option that was ignored would show. "out.PNG" also shows that the ending may be in capitals,
  // and "0x240" that the port is read as hexadecimal.
  const ParseResult result = Parse({"--headless",
                                    "--frames",
                                    "12",
                                    "--script",
                                    "s.txt",
                                    "--screenshot",
                                    "out.PNG",
                                    "--input",
                                    "tone:1000",
                                    "--sb-base",
                                    "0x240",
                                    "--scale",
                                    "2",
                                    "--fullscreen",
                                    "--clock",
                                    "2026-12-16 23:59:30",
                                    "--state-dump",
                                    "state.txt",
                                    "--local-time",
                                    "--ega",
                                    "--gif-no-palette",
                                    "--no-mouse",
                                    "--directory",
                                    "station",
                                    "--in-pictures"});
  ASSERT_TRUE(result.options) << result.error;
  const Options& options = *result.options;
  EXPECT_TRUE(options.headless);
  EXPECT_EQ(options.frames, 12);
  EXPECT_EQ(options.script_path, "s.txt");
  EXPECT_EQ(options.screenshot_path, "out.PNG");
  EXPECT_EQ(options.input, "tone:1000");
  EXPECT_EQ(options.sb_base_port, 0x240);
  EXPECT_EQ(options.scale, 2);
  EXPECT_TRUE(options.fullscreen);
  // The clock is optional, so it must be present before its fields are read.
  ASSERT_TRUE(options.start_clock);
  EXPECT_EQ(options.start_clock->hour, 23);
  EXPECT_EQ(options.start_clock->second, 30);
  EXPECT_EQ(options.state_dump_path, "state.txt");
  EXPECT_TRUE(options.local_time);
  EXPECT_TRUE(options.ega);
  EXPECT_FALSE(options.gif_palette);
  EXPECT_TRUE(options.no_mouse);
  EXPECT_EQ(options.directory, "station");
  EXPECT_TRUE(options.in_pictures);
}

// --utc and --gif-palette name the defaults; the last of a pair counts, so a command line that gives
// them wins over an options file that does not.
TEST(OptionsTest, LastOfTwoOpposedOptionsCounts) {
  struct Case {
    std::vector<std::string> arguments;
    bool local_time;
    bool gif_palette;
  };
  // Each case holds exactly two arguments, which the failure messages below index. In the second,
  // --local-time sets the flag and --utc clears it again, so the result equals the default.
  const std::vector<Case> cases = {
      {{"--utc", "--gif-palette"}, false, true},
      {{"--local-time", "--utc"}, false, true},
      {{"--utc", "--local-time"}, true, true},
      {{"--gif-no-palette", "--gif-palette"}, false, true},
      {{"--gif-palette", "--gif-no-palette"}, false, false},
  };
  for (const Case& test : cases) {
    const ParseResult result = Parse(test.arguments);
    ASSERT_TRUE(result.options) << result.error;
    EXPECT_EQ(result.options->local_time, test.local_time) << test.arguments[0] << ' ' << test.arguments[1];
    EXPECT_EQ(result.options->gif_palette, test.gif_palette) << test.arguments[0] << ' ' << test.arguments[1];
  }
}

TEST(OptionsTest, TalviewTakesPictureNamesAmongItsOptions) {
  // File names may stand before, between or after options and keep their order. The "2" belongs to
  // --scale and so is not taken for a picture.
  const ParseResult result = ParseOptions({"talview", "A.GIF", "--scale", "2", "old/B.GIF"}, true);
  ASSERT_TRUE(result.options) << result.error;
  EXPECT_EQ(result.options->picture_files, (std::vector<std::string>{"A.GIF", "old/B.GIF"}));
  EXPECT_EQ(result.options->scale, 2);
}

TEST(OptionsTest, RejectsBadOptionsNamingThem) {
  // The second string need only occur somewhere in the error. 100000001 is one above the highest
  // frame count, and 0x270 and 0x225 are well-formed numbers that are still refused as ports.
  // "png" fails because the ending needs its dot.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--bogus"}, "--bogus"},
      {{"--frames", "ten"}, "ten"},
      {{"--frames", "-1"}, "-1"},
      {{"--frames", "0"}, "0"},
      {{"--frames", "100000001"}, "from 1 to 100000000"},
      {{"--scale", "0"}, "--scale"},
      {{"--sb-base", "0x270"}, "0x270"},
      {{"--sb-base", "0x225"}, "0x225"},
      {{"--clock", "yesterday"}, "yesterday"},
      {{"stray"}, "stray"},
      // Named as given, though the parser moves it behind the options; on one line.
      {{"stray", "--headless"}, "'stray'"},
      {{"--clock", "12:00\n13:00"}, "'12:00\\n13:00'"},
      {{"--directory", ""}, "--directory"},
      {{"--screenshot", "out.jpg"}, "--screenshot takes a file name ending in .png, not 'out.jpg'"},
      {{"--screenshot", "png"}, "'png'"},
  };
  for (const auto& [arguments, named] : cases) {
    const ParseResult result = Parse(arguments);
    EXPECT_FALSE(result.options) << arguments[0];
    // The text must name the culprit, so a refusal for another reason would not pass.
    EXPECT_NE(result.error.find(named), std::string::npos) << result.error;
  }
}

// Each program lists its own options: the viewer has no sound input, frames or saved pictures.
TEST(OptionsTest, EachProgramsHelpListsItsOwnOptions) {
  // The second argument chooses the viewer's list.
  const std::string talven = UsageText("talven", false);
  const std::string talview = UsageText("talview", true);
  for (const char* shared : {"--headless", "--script", "--screenshot", "--scale", "--ega"}) {
    EXPECT_NE(talven.find(shared), std::string::npos) << shared;
    EXPECT_NE(talview.find(shared), std::string::npos) << shared;
  }
  // These are searched for as plain text, so none may occur anywhere in the viewer's help, not
  // even inside a longer word. "demo" is such a word and not an option.
  for (const char* own :
       {"--input", "--list-inputs", "--sb-base", "--frames", "--gif-no-palette", "--local-time", "demo"}) {
    EXPECT_NE(talven.find(own), std::string::npos) << own;
    EXPECT_EQ(talview.find(own), std::string::npos) << own;
  }
  // Searching backwards from position 0 can match only at the very start, so this checks that the
  // usage line comes first.
  EXPECT_EQ(talview.rfind("Usage: talview [options] [FILE.GIF...]\n", 0), 0u);
}

}  // namespace
}  // namespace talven::app
