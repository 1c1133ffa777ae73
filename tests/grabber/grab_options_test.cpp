// The grabber's options: every bad value refused before the program starts, with one line and exit
// code 2. Each case runs the launch in a child process, since the program leaves the process from
// inside when it ends.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/program_launch.h"
#include "grabber/grab_settings.h"
#include "host/headless/headless_host.h"
#include "support/scratch_directory.h"

namespace talven::grabber {
namespace {

namespace fs = std::filesystem;

// The fixture lays out one target for each kind of value the options name: a directory to write
// in, a plain file, a script without execute permission and one with it. Each test gets its own
// fixture, so nothing left in work_ by one test reaches the next.
class GrabOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The threadsafe style starts the test program afresh for each EXPECT_EXIT and runs the test
    // again up to that statement. SetUp therefore runs in the child too, and the child's scratch
    // path need not be the parent's: the expected lines match the leading directories with '.*'.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    fs::create_directories(work_.Path() / "pictures");
    work_.WriteFile("a-file", "");
    work_.WriteFile("not-executable", "#!/bin/sh\n");
    work_.WriteFile("upload", "#!/bin/sh\n");
    fs::permissions(work_.Path() / "upload", fs::perms::owner_all);
  }

  // Only joins the name to the scratch path and creates nothing, so At("missing") names an entry
  // that is not there.
  std::string At(const char* name) const { return (work_.Path() / name).string(); }

  // Ends the process through std::exit, so it belongs inside EXPECT_EXIT, where the child ends and
  // not the test program. The first argument stays "talven" for the viewer too: which program
  // runs, and the name expected in its message, follow `program`.
  static void Launch(app::Program program, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"talven", "--headless", "--input", "tone:1000", "--frames", "1"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const app::ParseResult parsed = app::ParseOptions(argv);
    // A line refused by the parser gives 99, not 2. A case that expects 2 therefore passes only
    // when ParseOptions takes the arguments, even "--grab-every 0", and RunProgram refuses them.
    if (!parsed.options) std::exit(99);
    host::HeadlessHost headless(platform::DosDateTime{2024, 3, 1, 5, 10, 0, 0, 0});
    app::HostSetup setup{headless, [](platform::Machine&) {}, nullptr, nullptr, nullptr};
    std::exit(app::RunProgram(program, *parsed.options, setup));
  }

  testing::ScratchDirectory work_;
};

TEST_F(GrabOptionsTest, BadValuesAreRefusedWithOneLineBeforeTheProgramStarts) {
  struct Case {
    const char* name;
    app::Program program;
    std::vector<std::string> arguments;
    const char* line;  // the whole of standard error, as a regular expression
  };
  // 0 and 1441 lie one step outside each end of 1 to 1440, and "10m" shows that leading digits
  // alone do not make a number. For /proc/sys the reason is left open, as it depends on the
  // system: the pattern takes "Permission denied" as well as "Read-only file system".
  const std::vector<Case> cases = {
      {"missing directory",
       app::Program::kTalven,
       {"--grab", At("missing")},
       "^talven: --grab: cannot write in '.*/missing': No such file or directory\n$"},
      {"a file for a directory",
       app::Program::kTalven,
       {"--grab", At("a-file")},
       "^talven: --grab: cannot write in '.*/a-file': Not a directory\n$"},
      {"a directory this system cannot write",
       app::Program::kTalven,
       {"--grab", "/proc/sys"},
       "^talven: --grab: cannot write in '/proc/sys': [A-Z][a-z -]+\n$"},
      {"no period",
       app::Program::kTalven,
       {"--grab", At("pictures"), "--grab-every", "0"},
       "^talven: --grab-every takes a whole number of minutes from 1 to 1440, not '0'\n$"},
      {"a period over a day",
       app::Program::kTalven,
       {"--grab", At("pictures"), "--grab-every", "1441"},
       "^talven: --grab-every takes a whole number of minutes from 1 to 1440, not '1441'\n$"},
      {"a period that is no number",
       app::Program::kTalven,
       {"--grab", At("pictures"), "--grab-every", "10m"},
       "^talven: --grab-every takes a whole number of minutes from 1 to 1440, not '10m'\n$"},
      {"keeping none",
       app::Program::kTalven,
       {"--grab", At("pictures"), "--grab-keep", "0"},
       "^talven: --grab-keep takes a whole number of pictures from 1 up, not '0'\n$"},
      {"a program that does not exist",
       app::Program::kTalven,
       {"--grab", At("pictures"), "--grab-run", At("missing-program")},
       "^talven: --grab-run: cannot run '.*/missing-program': No such file or directory\n$"},
      {"a program that cannot be executed",
       app::Program::kTalven,
       {"--grab", At("pictures"), "--grab-run", At("not-executable")},
       "^talven: --grab-run: cannot run '.*/not-executable': Permission denied\n$"},
      {"a directory for a program",
       app::Program::kTalven,
       {"--grab", At("pictures"), "--grab-run", At("pictures")},
       "^talven: --grab-run: cannot run '.*/pictures': Is a directory\n$"},
      {"a bare name not in PATH",
       app::Program::kTalven,
       {"--grab", At("pictures"), "--grab-run", "no-such-uploader"},
       "^talven: --grab-run: cannot run 'no-such-uploader': no such program in PATH\n$"},
      {"a period without a directory",
       app::Program::kTalven,
       {"--grab-every", "5"},
       "^talven: --grab-every needs --grab DIR\n$"},
      {"the viewer",
       app::Program::kTalview,
       {"--grab", At("pictures")},
       "^talview: --grab: the viewer takes no"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(Launch(c.program, c.arguments), ::testing::ExitedWithCode(2), c.line);
  }
  // Nothing was written into the directory by a refused start.
  EXPECT_TRUE(fs::is_empty(work_.Path() / "pictures"));
}

TEST_F(GrabOptionsTest, GoodValuesGiveTheirSettings) {
  // CheckGrabOptions returns its verdict instead of ending the process, so no child is needed
  // here. 1440 is the longest period allowed.
  const GrabCheck check = CheckGrabOptions({At("pictures"), "1440", "3", At("upload")});
  ASSERT_FALSE(check.refusal) << *check.refusal;
  ASSERT_TRUE(check.settings);
  EXPECT_EQ(check.settings->directory, work_.Path() / "pictures");
  EXPECT_EQ(check.settings->every_minutes, 1440);
  EXPECT_EQ(check.settings->keep, 3);
  EXPECT_EQ(check.settings->run_program, work_.Path() / "upload");

  const GrabCheck defaults = CheckGrabOptions({At("pictures"), {}, {}, {}});
  ASSERT_TRUE(defaults.settings);
  EXPECT_EQ(defaults.settings->every_minutes, 10);
  // Zero cannot be asked for, since the table above has "--grab-keep 0" refused; here it comes
  // from leaving the option out.
  EXPECT_EQ(defaults.settings->keep, 0);
  EXPECT_TRUE(defaults.settings->run_program.empty());

  // A bare name is found in PATH, as a shell would find it, and started by its path.
  const GrabCheck in_path = CheckGrabOptions({At("pictures"), {}, {}, "sh"});
  ASSERT_TRUE(in_path.settings);
  // Where sh lies differs between systems, so only an absolute path and the last name are checked.
  EXPECT_TRUE(in_path.settings->run_program.is_absolute());
  EXPECT_EQ(in_path.settings->run_program.filename(), "sh");

  // With no option given there are neither settings nor a refusal: the grabber was not asked for,
  // which is no error. Missing settings alone therefore do not mean a bad value.
  EXPECT_FALSE(CheckGrabOptions({}).settings);
  EXPECT_FALSE(CheckGrabOptions({}).refusal);
}

}  // namespace
}  // namespace talven::grabber
