// The grabber beside the whole program, headless on virtual time: the pictures, their names and
// stamps, latest.png, the pruning, the page, the program run on each, and a disk that refuses a write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/program_launch.h"
#include "audio/audio_generators.h"
#include "core/main_program.h"
#include "grabber/directory_lock.h"
#include "grabber/grabber.h"
#include "grabber/picture_names.h"
#include "host/headless/headless_host.h"
#include "platform/video/frame_render.h"
#include "support/collected_lines.h"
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

  // Runs talven with the arguments and ends the process with its exit code; its standard error goes
  // to `errors_to` when one is given.
  static void Launch(const std::vector<std::string>& arguments, const fs::path& errors_to = {}) {
    if (!errors_to.empty() && std::freopen(errors_to.c_str(), "w", stderr) == nullptr) std::exit(98);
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
  const fs::path errors = work_.Path() / "errors";
  EXPECT_EXIT(Launch({"--headless", "--input", "tone:1000", "--clock", "2024-03-01 10:00:00", "--frames",
                      "7300", "--grab", (work_.Path() / "pictures").string(), "--grab-every", "10",
                      "--grab-keep", "3", "--grab-run", (work_.Path() / "record").string()},
                     errors),
              ::testing::ExitedWithCode(0), "^$");

  // Six pictures, handed to the program one at a time in their order. The batch runs faster than
  // the program may (a picture every 0.4 s or so), so a picture that came while a run went may
  // have been dropped for a newer one, and the run going at the end is stopped: each picture is
  // handed on, or one line says why not.
  const std::vector<std::string> times = {"1010", "1020", "1030", "1040", "1050", "1100"};
  const std::string runs = fs::exists(work_.Path() / "runs") ? work_.ReadFile("runs") : "";
  const std::string lines = work_.ReadFile("errors");
  size_t last_run = 0;
  for (const std::string& time : times) {
    SCOPED_TRACE(time);
    const std::string path = At("20240301-" + time + "Z.png");
    const size_t run = runs.find(path + "\n");
    const bool dropped = lines.find("'" + path + "' was not run") != std::string::npos;
    const bool stopped =
        lines.find("'" + path + "' was still running at the program's end") != std::string::npos;
    EXPECT_FALSE(run != std::string::npos && dropped) << runs << lines;
    EXPECT_TRUE(run != std::string::npos || stopped || dropped) << runs << lines;
    if (run != std::string::npos) {
      EXPECT_GE(run, last_run) << "out of order: " << runs;
      last_run = run;
    }
  }
  EXPECT_TRUE(std::regex_match(lines, std::regex("(talven: --grab-run: [^\n]*\n)*"))) << lines;

  // The newest three stay, beside latest.png and the page; nothing else is left.
  EXPECT_EQ(Names(), (std::vector<std::string>{".grabber.lock", "20240301-1040Z.png", "20240301-1050Z.png",
                                               "20240301-1100Z.png", "index.html", "latest.png"}));
  EXPECT_EQ(Read("latest.png"), Read("20240301-1100Z.png"));

  // Each picture is the 640x350 screen with its own time on it: the kept ones, and the copies the
  // program made of the others.
  for (const std::string& time : times) {
    SCOPED_TRACE(time);
    const std::string name = "20240301-" + time + "Z.png";
    fs::path file = work_.Path() / "pictures" / name;
    if (!fs::exists(file)) file = work_.Path() / "copies" / name;
    if (!fs::exists(file)) continue;
    const platform::RgbImage picture = testing::ReadPng(file.string());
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

// What is in the directory before the start: pictures of an earlier run, one named by a clock that
// ran ahead, a crash's temporary files, files of others. Twenty minutes from 10:00 with one picture
// kept make the pictures of 10:10 and 10:20.
TEST_F(GrabberRunTest, PruningLeavesStrangersAndOthersFilesAndNeverTheNewestPicture) {
  GTEST_FLAG_SET(death_test_style, "fast");
  struct Case {
    const char* name;
    std::vector<std::string> before;  // files; a name ending in '/' is a directory
    const char* keep;
    std::vector<std::string> after;  // beside .grabber.lock, index.html and latest.png
    const char* report;              // standard error, as a regular expression
  };
  const std::vector<Case> cases = {
      {"a picture named by a clock that ran ahead",
       {"20300101-0000Z.png"},
       "1",
       {"20240301-1020Z.png", "20300101-0000Z.png"},
       "^talven: --grab: 1 picture is named later than '20240301-1010Z.png' \\(the latest "
       "'20300101-0000Z.png'\\), by a clock that ran ahead: left alone, and left out of the page and the "
       "pruning\n$"},
      {"an earlier run's pictures",
       {"20240301-0940Z.png", "20240301-0950Z.png"},
       "2",
       {"20240301-1010Z.png", "20240301-1020Z.png"},
       "^$"},
      {"a crash's temporary files and others' files",
       {".latest.png.4242-7.tmp", ".20240301-0950Z.png.4242-8.tmp", "notes.tmp", ".hidden", "a.png.1-2.tmp"},
       "5",
       {".hidden", "20240301-1010Z.png", "20240301-1020Z.png", "a.png.1-2.tmp", "notes.tmp"},
       "^$"},
      {"a picture's name taken by a directory: that picture cannot be written, one line, the program's",
       {"20240301-1010Z.png/"},
       "1",
       {"20240301-1010Z.png", "20240301-1020Z.png"},
       "^talven: --grab: cannot write '.*/pictures/20240301-1010Z.png': Is a directory\n$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(work_.Path() / "pictures");
    fs::create_directories(work_.Path() / "pictures");
    for (const std::string& name : c.before) {
      if (name.ends_with('/')) {
        fs::create_directory(work_.Path() / "pictures" / name);
      } else {
        work_.WriteFile("pictures/" + name, "x");
      }
    }
    EXPECT_EXIT(
        Launch({"--headless", "--input", "tone:1000", "--clock", "2024-03-01 10:00:00", "--frames", "2500",
                "--grab", (work_.Path() / "pictures").string(), "--grab-every", "10", "--grab-keep", c.keep}),
        ::testing::ExitedWithCode(0), c.report);
    std::vector<std::string> after = c.after;
    after.insert(after.end(), {".grabber.lock", "index.html", "latest.png"});
    std::sort(after.begin(), after.end());
    EXPECT_EQ(Names(), after);
    // The page shows the picture just written, and links no stranger.
    EXPECT_EQ(Read("latest.png"), Read("20240301-1020Z.png"));
    const std::string page = Read("index.html");
    EXPECT_NE(page.find("src=\"20240301-1020Z.png\""), std::string::npos);
    EXPECT_EQ(page.find("2030"), std::string::npos);
  }
}

// A second program given a directory a grabber works in is refused at its start and touches nothing.
TEST_F(GrabberRunTest, ASecondGrabberOnTheDirectoryIsRefused) {
  GTEST_FLAG_SET(death_test_style, "fast");
  std::string refusal;
  const std::optional<DirectoryLock> first = DirectoryLock::Take(work_.Path() / "pictures", refusal);
  ASSERT_TRUE(first.has_value()) << refusal;
  work_.WriteFile("pictures/.latest.png.1-1.tmp", "the first one's");
  EXPECT_EXIT(Launch({"--headless", "--input", "tone:1000", "--clock", "2024-03-01 10:00:00", "--frames",
                      "2500", "--grab", (work_.Path() / "pictures").string()}),
              ::testing::ExitedWithCode(2),
              "^talven: --grab: '.*/pictures' is in use by another grabber \\(process [0-9]+\\)\n$");
  EXPECT_EQ(Names(), (std::vector<std::string>{".grabber.lock", ".latest.png.1-1.tmp"}));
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
  testing::CollectedLines errors;
  GrabSettings settings;
  settings.directory = work_.Path() / "pictures";
  settings.every_minutes = 1;
  Grabber grabber(settings, clock, machine.Screen(), exit, disk, errors.Writer());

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
  testing::CollectedLines errors;
  GrabSettings settings;
  settings.directory = work_.Path() / "pictures";
  settings.every_minutes = 1;
  Grabber grabber(settings, clock, machine.Screen(), exit, disk, errors.Writer());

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
