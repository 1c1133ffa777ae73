/*
 * Checks which options file and which pictures directory follow from a home, a configuration home
 * and a pictures directory taken from the environment. The pictures cases depend on a
 * user-dirs.dirs file and on directories that exist, so they work in a scratch directory.
 */
#include "app/user_directories.h"

#include <gtest/gtest.h>

#include "support/scratch_directory.h"

namespace talven::app {
namespace {

TEST(UserDirectoriesTest, OptionsFileIsUnderTheConfigurationHome) {
  EXPECT_EQ(OptionsFilePath({"/home/op", "/cfg", std::nullopt}), "/cfg/talven/options");
  EXPECT_EQ(OptionsFilePath({"/home/op", std::nullopt, std::nullopt}), "/home/op/.config/talven/options");
  EXPECT_EQ(OptionsFilePath({std::nullopt, std::nullopt, std::nullopt}), "");
  // A relative XDG_CONFIG_HOME is not one, as the XDG base directories say: the default stands.
  EXPECT_EQ(OptionsFilePath({"/home/op", "cfg", std::nullopt}), "/home/op/.config/talven/options");
}

TEST(UserDirectoriesTest, PicturesDirectoryAsTheUserDirectoriesNameIt) {
  testing::ScratchDirectory scratch;
  const std::string home = scratch.Path().string();
  // "Missing" is deliberately not made: a named directory that does not exist gives the home
  // directory instead.
  std::filesystem::create_directories(scratch.Path() / "Bilder");
  std::filesystem::create_directories(scratch.Path() / "shots");
  std::filesystem::create_directories(scratch.Path() / "cfg");
  const std::string config = (scratch.Path() / "cfg").string();
  struct Case {
    std::string user_dirs;  // the text of user-dirs.dirs, or empty for none
    std::optional<std::string> from_environment;
    std::string pictures;
  };
  // The file goes before the environment: in the last case both name an existing directory and
  // "Bilder" wins over "shots".
  const std::vector<Case> cases = {
      {"", std::nullopt, home},
      {"# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", std::nullopt,
       home + "/Bilder"},
      {"XDG_PICTURES_DIR=\"" + home + "/shots\"\n", std::nullopt, home + "/shots"},
      {"XDG_PICTURES_DIR=\"$HOME/Missing\"\n", std::nullopt, home},
      {"", home + "/shots", home + "/shots"},
      {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", home + "/shots", home + "/Bilder"},
  };
  for (const Case& test : cases) {
    // Takes away the previous case's file, which a case without one would otherwise still find. On
    // the first pass there is none, which remove accepts.
    std::filesystem::remove(scratch.Path() / "cfg" / "user-dirs.dirs");
    if (!test.user_dirs.empty()) scratch.WriteFile("cfg/user-dirs.dirs", test.user_dirs);
    EXPECT_EQ(PicturesDirectory({home, config, test.from_environment}), test.pictures) << test.user_dirs;
  }
  // The last case's file is still there, but without a home the result is empty.
  EXPECT_EQ(PicturesDirectory({std::nullopt, config, std::nullopt}), "");
}

}  // namespace
}  // namespace talven::app
