// Every way the program's surroundings can refuse it at start: one line naming the cause, and an exit
// code a script can test. Each case runs the launch in a child process, since the program leaves the
// process from inside when it ends.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/program_launch.h"
#include "app/start_checks.h"
#include "host/headless/headless_host.h"
#include "support/scratch_directory.h"

namespace talven::app {
namespace {

namespace fs = std::filesystem;

// What the sound system of the case offers.
enum class Sound { kTwoDevices, kNoServer };

struct Case {
  const char* name;
  std::vector<std::string> arguments;
  Sound sound;
  int exit_code;
  const char* message;  // a regular expression the standard error must match
};

class StartFailuresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    fs::create_directories(work_.Path() / "a-directory");
    ASSERT_EQ(mkfifo((work_.Path() / "a-fifo").c_str(), 0600), 0);
  }

  std::string At(const char* name) const { return (work_.Path() / name).string(); }

  // Runs the launch as main() would and leaves the process with its result.
  static void Launch(const std::vector<std::string>& arguments, Sound sound) {
    std::vector<std::string> argv{"talven"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const ParseResult parsed = ParseOptions(argv);
    if (!parsed.options) std::exit(99);
    host::HeadlessHost headless(platform::DosDateTime{2026, 12, 16, 3, 12, 0, 0, 0});
    HostSetup setup{headless, [](platform::Machine&) {},
                    [](const std::string&, std::string& why) -> std::unique_ptr<platform::AudioSource> {
                      why = "the sound server is not running";
                      return nullptr;
                    },
                    [sound] {
                      platform::CaptureDeviceList devices;
                      if (sound == Sound::kNoServer) {
                        devices.unreachable = "the sound server is not running";
                      } else {
                        devices.names = {"Mic A", "Mic B"};
                      }
                      return devices;
                    },
                    nullptr};
    std::exit(RunProgram(Program::kTalven, *parsed.options, setup));
  }

  testing::ScratchDirectory work_;
};

TEST_F(StartFailuresTest, EachFailureSaysWhyWithItsExitCode) {
  const std::vector<Case> cases = {
      {"no capture device of that name",
       {"--input", "Mic C"},
       Sound::kTwoDevices,
       2,
       "--input: no capture device named 'Mic C'; the capture devices are 'Mic A', 'Mic B'"},
      {"empty input", {"--input", ""}, Sound::kTwoDevices, 2, "--input needs a value"},
      {"input is a directory",
       {"--input", At("a-directory")},
       Sound::kTwoDevices,
       2,
       "--input '.*a-directory' is a directory, not a sound file"},
      {"input is a FIFO", {"--input", At("a-fifo")}, Sound::kTwoDevices, 2, "is a FIFO, not a sound file"},
      {"input is a device", {"--input", "/dev/zero"}, Sound::kTwoDevices, 2, "is a device file"},
      {"live default with --headless",
       {"--headless", "--input", "default"},
       Sound::kTwoDevices,
       2,
       "--input 'default' is a live capture device, which --headless cannot follow"},
      {"named live device with --headless",
       {"--headless", "--input", "Mic A"},
       Sound::kTwoDevices,
       2,
       "'Mic A' is a live capture device"},
      // The card is absent: the program's own line on standard output, exit code 0, and why here.
      {"no sound server",
       {},
       Sound::kNoServer,
       0,
       "talven: no sound card: the sound server is not running; start a sound server"},
      {"named device without a server",
       {"--input", "Mic C"},
       Sound::kNoServer,
       0,
       "no sound card: the sound server is not running"},
      {"screenshot into a missing directory",
       {"--headless", "--screenshot", At("missing/shot.png")},
       Sound::kTwoDevices,
       2,
       "--screenshot: cannot write '.*missing/shot.png': No such file or directory"},
      {"state dump onto a directory",
       {"--headless", "--state-dump", At("a-directory")},
       Sound::kTwoDevices,
       2,
       "--state-dump: cannot write '.*a-directory': Is a directory"},
      {"frame log under a FIFO",
       {"--headless", "--log-frames", At("a-fifo/log")},
       Sound::kTwoDevices,
       2,
       "--log-frames: cannot write .*: Not a directory"},
      {"script is a directory",
       {"--headless", "--script", At("a-directory")},
       Sound::kTwoDevices,
       2,
       "cannot read script '.*a-directory': Is a directory"},
      {"script is missing",
       {"--headless", "--script", At("none.script")},
       Sound::kTwoDevices,
       2,
       "cannot read script '.*none.script': No such file or directory"},
      // A disk that refuses the write at the end: the run fails although the program ended well.
      {"state dump on a full disk",
       {"--headless", "--input", "tone:1000", "--frames", "1", "--state-dump", "/dev/full"},
       Sound::kTwoDevices,
       1,
       "--state-dump: cannot write '/dev/full': No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(Launch(c.arguments, c.sound), ::testing::ExitedWithCode(c.exit_code), c.message);
  }
}

// --list-inputs: the default first, with what it stands for when known, then every nameable device.
TEST(CaptureDeviceListingTest, ShowsTheDefaultAndEveryDeviceOrSaysThereIsNone) {
  struct ListingCase {
    platform::CaptureDeviceList devices;
    std::string listing;
    bool any;
  };
  const std::vector<ListingCase> cases = {
      {{"Monitor of Null Output", {"Monitor of Null Output", "USB Mic"}, ""},
       "default (Monitor of Null Output)\nMonitor of Null Output\nUSB Mic\n",
       true},
      {{"", {"USB Mic"}, ""}, "default\nUSB Mic\n", true},
      {{"", {}, ""}, "no capture devices found\n", false},
      {{"", {}, "no sound system could be reached (Connection refused)"},
       "no capture devices found: no sound system could be reached (Connection refused)\n",
       false},
  };
  for (const ListingCase& c : cases) {
    EXPECT_EQ(CaptureDeviceListing(c.devices), c.listing);
    EXPECT_EQ(HasCaptureDevices(c.devices), c.any) << c.listing;
  }
}

}  // namespace
}  // namespace talven::app
