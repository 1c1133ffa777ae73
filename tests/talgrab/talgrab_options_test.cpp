/*
 * Checks how options from a file and from the command line combine by running the program in
 * process, then checks the parser and the path lookup on their own. The first test writes a real
 * options file under a scratch directory and looks at the exit code and the two captured streams.
 * The second touches no files, since the parser is given the text, a name for its messages and a
 * home directory.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/scratch_directory.h"
#include "talgrab/options_file_lines.h"
#include "talgrab/talgrab_program.h"

namespace talven::talgrab {
namespace {

struct Outcome {
  int exit_code;
  std::string out;
  std::string errors;
};

Outcome RunWith(const std::vector<std::string>& arguments, const TalgrabEnvironment& environment) {
  std::ostringstream out;
  std::ostringstream errors;
  const int code = TalgrabMain(arguments, environment, out, errors);
  return {code, out.str(), errors.str()};
}

TEST(TalgrabOptionsTest, OptionsFileComesFirstAndTheCommandLineWins) {
  testing::ScratchDirectory config;
  std::filesystem::create_directories(config.Path() / "talven");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the first run reads it.
  std::ofstream(config.Path() / "talven" / "talgrab.options")
      << "# a station\n--title 'G4ABC IO91'\n--period 0\n\n--palette cividis\n";
  const TalgrabEnvironment environment{config.Path().string(), std::nullopt};
  // The file's bad period is refused, unless the command line gives its own.
  const Outcome refused = RunWith({"--input", "tone:1000"}, environment);
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_NE(refused.errors.find("--period"), std::string::npos) << refused.errors;
  // --help says where options were read from; --no-options-file reads none.
  const Outcome help = RunWith({"--help", "--period", "5"}, environment);
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(
      help.out.find("Options were read from " + (config.Path() / "talven" / "talgrab.options").string()),
      std::string::npos);
  const Outcome bare = RunWith({"--help", "--no-options-file"}, environment);
  EXPECT_EQ(bare.out.find("Options were read from"), std::string::npos);
  const Outcome version = RunWith({"--version", "--no-options-file"}, environment);
  EXPECT_TRUE(version.out.starts_with("talgrab ")) << version.out;
}

TEST(TalgrabOptionsTest, OptionsFileLines) {
  const std::optional<std::string> home = "/home/op";
  const struct {
    std::string text;
    std::vector<std::string> arguments;
    // Empty when the text must parse, otherwise the whole message; lines count from 1, so a bad
    // second line gives f:2.
    std::string error;
  } cases[] = {
      {"--title \"G4ABC  IO91\"\n", {"--title", "G4ABC  IO91"}, ""},
      {"  # comment\n\n--dir ~/grabs\n", {"--dir", "/home/op/grabs"}, ""},
      {"--span 1000-1300\n--help\n", {"--span", "1000-1300", "--help"}, ""},
      {"--span\n", {}, "f:1: --span needs a value"},
      {"--title x\n--colour red\n", {}, "f:2: unknown option --colour (see talgrab --help)"},
  };
  for (const auto& file : cases) {
    const OptionsFileLines lines = ParseOptionsFileText(file.text, "f", home);
    EXPECT_EQ(lines.error, file.error) << file.text;
    // After an error the arguments are left unchecked.
    if (file.error.empty()) {
      EXPECT_EQ(lines.arguments, file.arguments) << file.text;
    }
  }
  EXPECT_EQ(TalgrabOptionsPath(std::string("/x"), home), "/x/talven/talgrab.options");
  EXPECT_EQ(TalgrabOptionsPath(std::nullopt, home), "/home/op/.config/talven/talgrab.options");
  // A relative configuration directory is passed over as if it were unset, so the path falls back
  // to .config under the home directory.
  EXPECT_EQ(TalgrabOptionsPath(std::string("relative"), home), "/home/op/.config/talven/talgrab.options");
}

}  // namespace
}  // namespace talven::talgrab
