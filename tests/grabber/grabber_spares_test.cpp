// The picture an upload is busy with stays until the run ends, beyond the number kept if need be,
// and goes when the program ends and stops the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "display/surface/surface.h"
#include "grabber/grabber.h"
#include "grabber/picture_names.h"
#include "platform/host_link/program_exit.h"
#include "platform/video/video.h"
#include "support/collected_lines.h"
#include "support/scratch_directory.h"

namespace talven::grabber {
namespace {

namespace fs = std::filesystem;

constexpr UtcMicros kTen = 1'709'287'200LL * kMicrosPerSecond;  // 2024-03-01 10:00:00 UTC

TEST(GrabberSparesTest, ThePictureOfAHungUploadStaysUntilTheEndThenGoes) {
  platform::Video video;
  platform::ProcessExit program_exit;
  display::Surface surface(video, program_exit, [](std::string_view) {});
  surface.OpenGraphics();
  surface.SetDisplayMode(display::Surface::kMode640x350);
  testing::ScratchDirectory work;
  fs::create_directories(work.Path() / "pictures");
  work.WriteFile("upload", "#!/bin/sh\nsleep 30\n");
  fs::permissions(work.Path() / "upload", fs::perms::owner_all);
  GrabSettings settings;
  settings.directory = work.Path() / "pictures";
  settings.every_minutes = 10;
  settings.keep = 1;
  settings.run_program = work.Path() / "upload";
  AtomicFileWriter disk;
  testing::CollectedLines errors;
  UtcMicros now = kTen;
  Grabber grabber(
      settings, [&now] { return now; }, video, program_exit, disk, errors.Writer());

  const auto grab_at = [&](int minutes) {
    now = kTen + minutes * kMicrosPerMinute;
    grabber.FrameEnded();
  };
  grab_at(10);  // the upload starts on 10:10 and hangs
  grab_at(20);  // 10:20 waits for it
  grab_at(30);  // 10:30 waits instead; 10:20 is dropped and goes
  EXPECT_EQ(KeptPictures(settings.directory),
            (std::vector<std::string>{"20240301-1030Z.png", "20240301-1010Z.png"}));
  grabber.Finish();
  EXPECT_EQ(KeptPictures(settings.directory), (std::vector<std::string>{"20240301-1030Z.png"}));
  EXPECT_NE(
      errors.str().find("on '" + (settings.directory / "20240301-1020Z.png").string() + "' was not run"),
      std::string::npos)
      << errors.str();
}

}  // namespace
}  // namespace talven::grabber
