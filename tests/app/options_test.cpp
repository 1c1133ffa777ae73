#include "app/options.h"

#include <gtest/gtest.h>

namespace talven::app {
namespace {

ParseResult Parse(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "talven");
  return ParseOptions(arguments);
}

TEST(OptionsTest, DefaultsWithoutArguments) {
  const ParseResult result = Parse({});
  ASSERT_TRUE(result.options);
  EXPECT_EQ(result.options->input, "default");
  EXPECT_EQ(result.options->sb_base_port, 0x220);
  EXPECT_EQ(result.options->frames, -1);
  EXPECT_FALSE(result.options->headless);
  EXPECT_FALSE(result.options->utc);
  EXPECT_FALSE(result.options->ega);
  EXPECT_FALSE(result.options->gif_palette);
  EXPECT_FALSE(result.options->no_mouse);
}

TEST(OptionsTest, ReadsEveryPlatformOption) {
  const ParseResult result = Parse({"--headless",
                                    "--frames",
                                    "12",
                                    "--script",
                                    "s.txt",
                                    "--screenshot",
                                    "out.png",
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
                                    "--utc",
                                    "--ega",
                                    "--gif-palette",
                                    "--no-mouse"});
  ASSERT_TRUE(result.options) << result.error;
  const Options& options = *result.options;
  EXPECT_TRUE(options.headless);
  EXPECT_EQ(options.frames, 12);
  EXPECT_EQ(options.script_path, "s.txt");
  EXPECT_EQ(options.screenshot_path, "out.png");
  EXPECT_EQ(options.input, "tone:1000");
  EXPECT_EQ(options.sb_base_port, 0x240);
  EXPECT_EQ(options.scale, 2);
  EXPECT_TRUE(options.fullscreen);
  ASSERT_TRUE(options.start_clock);
  EXPECT_EQ(options.start_clock->hour, 23);
  EXPECT_EQ(options.start_clock->second, 30);
  EXPECT_EQ(options.state_dump_path, "state.txt");
  EXPECT_TRUE(options.utc);
  EXPECT_TRUE(options.ega);
  EXPECT_TRUE(options.gif_palette);
  EXPECT_TRUE(options.no_mouse);
}

TEST(OptionsTest, RejectsBadOptionsNamingThem) {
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
  };
  for (const auto& [arguments, named] : cases) {
    const ParseResult result = Parse(arguments);
    EXPECT_FALSE(result.options) << arguments[0];
    EXPECT_NE(result.error.find(named), std::string::npos) << result.error;
  }
}

}  // namespace
}  // namespace talven::app
