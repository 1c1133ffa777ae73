// Whole headless runs of the two programs, launched as main() launches them, in a child process (a
// program leaves the process when it ends) working in the test's scratch directory: a picture viewed by
// script, and a run whose script runs out in each place the programs wait, which ends as the window's
// close button ends it. A run that hangs is ended by an alarm and fails its test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/batch_driver.h"
#include "app/options.h"
#include "app/program_launch.h"
#include "display/surface/surface.h"
#include "host/headless/headless_host.h"
#include "platform/video/frame_render.h"
#include "support/gif_reading.h"
#include "support/png_reading.h"
#include "support/scratch_directory.h"
#include "support/throwing_exit.h"

namespace talven::app {
namespace {

constexpr unsigned kHangSeconds = 30;

struct RunResult {
  int exit_code = -1;  // -1 when a signal ended the run
  int signal = 0;      // the signal that ended it (SIGALRM: it hung)
  std::string errors;  // its standard error
};

class HeadlessRunsTest : public ::testing::Test {
 protected:
  // Runs the program headless with the arguments and the script, in the scratch directory.
  RunResult Run(Program program, std::vector<std::string> arguments, const std::string& script) {
    work_.WriteFile("run.script", script);
    std::vector<std::string> argv{program == Program::kTalven ? "talven" : "talview", "--headless",
                                  "--script", "run.script"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      alarm(kHangSeconds);
      if (chdir(work_.Path().c_str()) != 0) _exit(98);
      const int errors = open("stderr.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int output = open("stdout.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(errors, STDERR_FILENO);
      dup2(output, STDOUT_FILENO);
      const ParseResult parsed = ParseOptions(argv);
      if (!parsed.options) _exit(99);
      host::HeadlessHost headless(platform::DosDateTime{2026, 12, 16, 3, 12, 0, 0, 0});
      HostSetup setup{headless, [](platform::Machine&) {}, nullptr, nullptr,
                      [&headless](BatchDriver& driver) {
                        headless.OnInputStarved([&driver] { driver.InputStarved(); });
                      }};
      std::exit(RunProgram(program, *parsed.options, setup));
    }
    int status = 0;
    waitpid(child, &status, 0);
    RunResult result;
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.errors = work_.ReadFile("stderr.log");
    return result;
  }

  // The bottom-left prompt of the picture viewer, in bright white on black, as a 640x350 screen.
  static platform::RgbImage PromptScreen() {
    platform::Video video;
    testing::ThrowingExit exit;
    display::Surface surface(video, exit, [](std::string_view) {});
    surface.OpenGraphics();
    surface.SetDisplayMode(display::Surface::kMode640x350);
    surface.SetDrawColour(15);
    surface.WriteTextAt(0, kPromptTop, "Any key to continue...");
    return platform::RenderVisible(video);
  }

  static constexpr int kPromptTop = 341;
  static constexpr int kPromptRight = 184;
  testing::ScratchDirectory work_;
};

// The script of the fault as it was found: the name, Enter, a screenshot of the picture with its prompt,
// a key back to the list and Esc. The picture is a GIF87a file that talven saved (F7) or a GIF89a one,
// which the decoder refuses: the prompt then stands over the list.
TEST_F(HeadlessRunsTest, ViewerShowsAPictureByScriptAndEnds) {
  const std::string kViewing = "0 type A\n1 key Enter\n2 shot pic.png\n3 key Space\n4 key Esc\n";
  struct Case {
    const char* name;
    bool saved_by_talven;
  };
  for (const Case& c : {Case{"GIF87a saved by talven", true}, Case{"GIF89a", false}}) {
    SCOPED_TRACE(c.name);
    if (c.saved_by_talven) {
      const RunResult saved = Run(Program::kTalven, {"--input", "tone:1000", "--frames", "6"},
                                  "2 key F7\n3 type a\n4 key Enter\n");
      ASSERT_EQ(saved.exit_code, 0) << saved.errors;
    } else {
      // One pixel, in a GIF89a file.
      static constexpr char kGif89a[] =
          "GIF89a\x01\x00\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;";
      work_.WriteFile("A.GIF", std::string(kGif89a, sizeof kGif89a - 1));
    }
    work_.WriteFile("TLV.PIC", "A.GIF\r\n");

    const RunResult viewed = Run(Program::kTalview, {"--screenshot", "end.png"}, kViewing);
    EXPECT_EQ(viewed.signal, 0) << "the viewer did not end";
    EXPECT_EQ(viewed.exit_code, 0) << viewed.errors;
    const platform::RgbImage shot = testing::ReadPng((work_.Path() / "pic.png").string());
    ASSERT_EQ(shot.height, 350);
    const platform::RgbImage prompt = PromptScreen();
    for (int y = kPromptTop; y < 350; ++y)
      for (int x = 0; x <= kPromptRight; ++x) ASSERT_EQ(shot.At(x, y), prompt.At(x, y)) << x << "," << y;
    if (c.saved_by_talven) {
      const testing::GiflibImage picture = testing::DecodeWithGiflib(work_.Path() / "A.GIF");
      ASSERT_TRUE(picture.ok);
      ASSERT_EQ(picture.height, 350);
      for (int y = 0; y < kPromptTop; ++y)
        for (int x = 0; x < 640; ++x)
          ASSERT_EQ(shot.At(x, y), platform::kStandardPalette[picture.pixels[y * 640 + x] & 15])
              << x << "," << y;
    }
    EXPECT_TRUE(std::filesystem::exists(work_.Path() / "end.png"));
  }
}

// A script that runs out is the window's close button: a quit request, never a key typed into a
// prompt. Wherever the program waits, it ends there with exit code 0 and its outputs, saving nothing.
TEST_F(HeadlessRunsTest, ARunOutScriptEndsTheProgramFromEveryWait) {
  struct Case {
    const char* wait;
    Program program;
    const char* script;
  };
  const std::vector<Case> cases = {
      {"the F7 name prompt", Program::kTalven, "2 key F7\n3 type AB\n"},
      {"the utilities menu", Program::kTalven, "2 key F1\n"},
      {"the F4 hour entry", Program::kTalven, "2 key F1\n3 key F4\n4 type 5\n"},
      {"F2 area selection", Program::kTalven, "2 key F2\n"},
      {"the 640x480 page-full prompt", Program::kTalven, "2 key F1\n3 key F3\n4 key F5\n"},
      {"the viewer's name prompt", Program::kTalview, "0 type AB\n"},
      {"the viewer's picture end prompt", Program::kTalview, "0 type A\n1 key Enter\n"},
  };
  work_.WriteFile("TLV.PIC", "A.GIF\r\n");
  work_.WriteFile("A.GIF", "GIF89a");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wait);
    std::vector<std::string> arguments{"--screenshot", "end.png", "--state-dump", "end.txt"};
    if (c.program == Program::kTalven) {
      arguments.insert(arguments.end(), {"--input", "tone:1000"});
    }
    std::filesystem::remove(work_.Path() / "end.png");
    std::filesystem::remove(work_.Path() / "end.txt");
    const RunResult result = Run(c.program, arguments, c.script);
    EXPECT_EQ(result.signal, 0) << "the program did not end";
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    EXPECT_EQ(result.errors, "");
    EXPECT_TRUE(std::filesystem::exists(work_.Path() / "end.png"));
    EXPECT_NE(work_.ReadFile("end.txt").find("frames="), std::string::npos);
    // Only what the test and the run's own outputs put there: no picture saved, no temporary file.
    EXPECT_EQ(work_.Names(), (std::vector<std::string>{"A.GIF", "TLV.PIC", "end.png", "end.txt", "run.script",
                                                       "stderr.log", "stdout.log"}));
  }
}

}  // namespace
}  // namespace talven::app
