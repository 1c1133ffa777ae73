// The grabber beside the whole program, headless on virtual time: the pictures, their names and
// stamps, latest.png, the pruning, the page, the program run on each, and a disk that refuses a write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/program_launch.h"
#include "audio/audio_generators.h"
#include "core/main_program.h"
#include "grabber/grabber.h"
#include "grabber/picture_names.h"
#include "host/headless/headless_host.h"
#include "platform/video/frame_render.h"
#include "support/png_reading.h"
#include "support/scratch_directory.h"
#include "support/scripted_frames.h"
#include "support/throwing_exit.h"

namespace talven::grabber {
namespace {

namespace fs = std::filesystem;

constexpr platform::DosDateTime kTen{2024, 3, 1, 5, 10, 0, 0, 0};  // 2024-03-01 10:00:00
constexpr int kWidth = platform::Video::kGraphicsWidth;
constexpr int kWhite = 15;  // the image save's stamp colour

UtcMicros TenPlus(int minutes) { return FromCalendar(kTen) + minutes * kMicrosPerMinute; }

bool InStampLine(int x, int y) {
  return x >= GrabPicture::kStampLeft && y >= GrabPicture::kStampTop && y <= GrabPicture::kStampBottom;
}

// The stamp's line as the screen would show the text written there in the stamp's font and colour.
std::vector<uint32_t> StampLineShowing(const std::string& text) {
  platform::Video video;
  platform::ProcessExit exit;
  display::Surface surface(video, exit, [](std::string_view) {});
  surface.OpenGraphics();
  surface.SetDisplayMode(display::Surface::kMode640x350);
  surface.SetDrawColour(kWhite);
  surface.WriteTextAt(GrabPicture::kStampLeft, GrabPicture::kStampTop, text);
  const platform::RgbImage screen = platform::RenderPage(video, 0);
  std::vector<uint32_t> line;
  for (int y = 0; y < screen.height; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (InStampLine(x, y)) line.push_back(screen.At(x, y));
  return line;
}

std::vector<uint32_t> StampLineOf(const platform::RgbImage& image) {
  std::vector<uint32_t> line;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (InStampLine(x, y)) line.push_back(image.At(x, y));
  return line;
}

class GrabberRunTest : public ::testing::Test {
 protected:
  std::string At(const std::string& name) const { return (work_.Path() / "pictures" / name).string(); }
  std::string Read(const std::string& name) const { return work_.ReadFile("pictures/" + name); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(work_.Path() / "pictures"))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  void SetUp() override { fs::create_directories(work_.Path() / "pictures"); }

  static void Launch(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"talven"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const app::ParseResult parsed = app::ParseOptions(argv);
    if (!parsed.options) std::exit(99);
    host::HeadlessHost headless(*parsed.options->start_clock);
    app::HostSetup setup{headless, [](platform::Machine&) {}, nullptr, nullptr, nullptr};
    std::exit(app::RunProgram(app::Program::kTalven, *parsed.options, setup));
  }

  testing::ScratchDirectory work_;
};

TEST_F(GrabberRunTest, AnHourEveryTenMinutesMakesSixPicturesNamedAndStampedByTheirTimes) {
  // The run's child process shares the scratch directory: forked, not started afresh.
  GTEST_FLAG_SET(death_test_style, "fast");
  // The program given notes each picture's path and keeps a copy, the pruned ones too.
  fs::create_directories(work_.Path() / "copies");
  work_.WriteFile("record", "#!/bin/sh\necho \"$1\" >> " + (work_.Path() / "runs").string() + "\ncp \"$1\" " +
                                (work_.Path() / "copies").string() + "\n");
  fs::permissions(work_.Path() / "record", fs::perms::owner_all);
  // Half a second a frame: a little over an hour.
  EXPECT_EXIT(Launch({"--headless", "--input", "tone:1000", "--clock", "2024-03-01 10:00:00", "--frames",
                      "7300", "--grab", (work_.Path() / "pictures").string(), "--grab-every", "10",
                      "--grab-keep", "3", "--grab-run", (work_.Path() / "record").string()}),
              ::testing::ExitedWithCode(0), "^$");

  // Six pictures, each handed to the program once, in their order.
  const std::vector<std::string> times = {"1010", "1020", "1030", "1040", "1050", "1100"};
  std::string runs;
  for (const std::string& time : times) runs += At("20240301-" + time + "Z.png") + "\n";
  EXPECT_EQ(work_.ReadFile("runs"), runs);

  // The newest three stay, beside latest.png and the page; nothing else is left.
  EXPECT_EQ(Names(), (std::vector<std::string>{"20240301-1040Z.png", "20240301-1050Z.png",
                                               "20240301-1100Z.png", "index.html", "latest.png"}));
  EXPECT_EQ(Read("latest.png"), Read("20240301-1100Z.png"));

  // Each picture is the 640x350 screen with its own time on it.
  for (const std::string& time : times) {
    SCOPED_TRACE(time);
    const platform::RgbImage picture =
        testing::ReadPng((work_.Path() / "copies" / ("20240301-" + time + "Z.png")).string());
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 350);
    EXPECT_EQ(StampLineOf(picture), StampLineShowing("Mar 1 2024 " + time + "Z"));
  }

  // The page: the newest picture, its time, the next one's, and the kept ones newest first.
  const std::string page = Read("index.html");
  EXPECT_NE(page.find("<img id=\"newest\" src=\"20240301-1100Z.png\" width=\"640\" height=\"350\""),
            std::string::npos);
  EXPECT_NE(page.find("data-taken=\"2024-03-01T11:00:00Z\" data-next=\"2024-03-01T11:10:00Z\" "
                      "data-period-minutes=\"10\""),
            std::string::npos);
  EXPECT_NE(page.find(">2024-03-01 11:00:00 UTC</time>"), std::string::npos);
  EXPECT_NE(page.find(">2024-03-01 11:10 UTC</time>"), std::string::npos);
  EXPECT_NE(page.find("<ul id=\"kept\">\n"
                      "<li><a href=\"20240301-1100Z.png\">2024-03-01 11:00 UTC</a></li>\n"
                      "<li><a href=\"20240301-1050Z.png\">2024-03-01 10:50 UTC</a></li>\n"
                      "<li><a href=\"20240301-1040Z.png\">2024-03-01 10:40 UTC</a></li>\n"
                      "</ul>"),
            std::string::npos);
}

// A disk that refuses every write for a while, as a full one does.
class DiskFullWhile final : public FileWriter {
 public:
  DiskFullWhile(UtcClock clock, UtcMicros from, UtcMicros until)
      : clock_(std::move(clock)), from_(from), until_(until) {}
  int Replace(const fs::path& path, std::span<const uint8_t> bytes) override {
    const UtcMicros now = clock_();
    if (now >= from_ && now < until_) return ENOSPC;
    return disk_.Replace(path, bytes);
  }

 private:
  AtomicFileWriter disk_;
  UtcClock clock_;
  UtcMicros from_;
  UtcMicros until_;
};

TEST_F(GrabberRunTest, AFullDiskKeepsTheOlderFilesAndTheNextPictureTriesAgain) {
  host::HeadlessHost host(kTen);
  testing::ThrowingExit exit;
  std::ostringstream output;
  platform::Machine machine(host, exit, output);
  machine.SoundCard().AttachSource(std::make_unique<platform::ToneAudioSource>(1000.0));
  const UtcClock clock = TimeBaseClock(machine.Time(), FromCalendar(kTen));
  constexpr int64_t kHalfMinute = kMicrosPerMinute / 2;
  DiskFullWhile disk(clock, TenPlus(3) - kHalfMinute, TenPlus(3) + kHalfMinute);
  std::ostringstream errors;
  GrabSettings settings;
  settings.directory = work_.Path() / "pictures";
  settings.every_minutes = 1;
  Grabber grabber(settings, clock, machine.Screen(), exit, disk, errors);

  std::string page_before_the_full_disk;
  testing::ScriptedFrames frames;
  frames.quit_after_frames = 1'000'000;
  frames.at_end = [&](int, const core::FrameReport&) {
    grabber.FrameEnded();
    const UtcMicros now = clock();
    if (now >= TenPlus(2) && now < TenPlus(3) - kHalfMinute) page_before_the_full_disk = Read("index.html");
    if (now >= TenPlus(3) && now < TenPlus(3) + kHalfMinute) {
      // The picture of 10:03 could not be written: one line, and every older file as it was.
      EXPECT_EQ(errors.str(),
                "--grab: cannot write '" + At("20240301-1003Z.png") + "': No space left on device\n");
      EXPECT_FALSE(fs::exists(At("20240301-1003Z.png")));
      EXPECT_EQ(Read("latest.png"), Read("20240301-1002Z.png"));
      EXPECT_EQ(Read("index.html"), page_before_the_full_disk);
    }
    if (now >= TenPlus(4)) frames.EndAfterThisFrame();
  };
  core::MainProgram talven(machine, &frames);
  EXPECT_EQ(testing::RunToEnd(talven), 0);

  // The next picture was written as if nothing had happened.
  EXPECT_EQ(Names(), (std::vector<std::string>{"20240301-1001Z.png", "20240301-1002Z.png",
                                               "20240301-1004Z.png", "index.html", "latest.png"}));
  EXPECT_EQ(Read("latest.png"), Read("20240301-1004Z.png"));
  EXPECT_NE(Read("index.html").find("src=\"20240301-1004Z.png\""), std::string::npos);
  EXPECT_EQ(errors.str(),
            "--grab: cannot write '" + At("20240301-1003Z.png") + "': No space left on device\n");
}

// The stamp is on the picture only: the screen at the moment of the grab is the picture, bar the
// stamp's line, which the screen leaves as it was.
TEST_F(GrabberRunTest, ThePictureIsTheScreenWithTheStampWhichTheScreenNeverShows) {
  host::HeadlessHost host(kTen);
  testing::ThrowingExit exit;
  std::ostringstream output;
  platform::Machine machine(host, exit, output);
  machine.SoundCard().AttachSource(std::make_unique<platform::ToneAudioSource>(1000.0));
  const UtcClock clock = TimeBaseClock(machine.Time(), FromCalendar(kTen));
  AtomicFileWriter disk;
  std::ostringstream errors;
  GrabSettings settings;
  settings.directory = work_.Path() / "pictures";
  settings.every_minutes = 1;
  Grabber grabber(settings, clock, machine.Screen(), exit, disk, errors);

  int pictures = 0;
  testing::ScriptedFrames frames;
  frames.quit_after_frames = 1'000'000;
  frames.at_end = [&](int, const core::FrameReport&) {
    if (clock() >= TenPlus(5)) frames.EndAfterThisFrame();
    const size_t kept_before = KeptPictures(settings.directory).size();
    const platform::RgbImage before = platform::RenderVisible(machine.Screen());
    grabber.FrameEnded();
    const platform::RgbImage after = platform::RenderVisible(machine.Screen());
    EXPECT_EQ(before.pixels, after.pixels);
    const std::vector<std::string> kept = KeptPictures(settings.directory);
    if (kept.size() == kept_before) return;
    const std::string name = kept.front();
    const platform::RgbImage picture = testing::ReadPng(At(name));
    ASSERT_EQ(picture.pixels.size(), after.pixels.size());
    int differing = 0;
    for (int y = 0; y < after.height; ++y)
      for (int x = 0; x < after.width; ++x)
        differing += !InStampLine(x, y) && picture.At(x, y) != after.At(x, y);
    EXPECT_EQ(differing, 0) << name;
    EXPECT_EQ(StampLineOf(picture), StampLineShowing(Grabber::StampText(clock())));
    EXPECT_NE(StampLineOf(after), StampLineOf(picture));
    if (++pictures == 2) frames.EndAfterThisFrame();
  };
  core::MainProgram talven(machine, &frames);
  EXPECT_EQ(testing::RunToEnd(talven), 0);
  EXPECT_EQ(pictures, 2);
  EXPECT_EQ(errors.str(), "");
}

}  // namespace
}  // namespace talven::grabber
