#include "export/image_save.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "support/gif_reading.h"
#include "support/scratch_directory.h"
#include "support/screen_patterns.h"
#include "support/silent_ring.h"
#include "support/throwing_exit.h"
#include "support/watched_headless_host.h"

namespace talven::image_export {
namespace {

namespace fs = std::filesystem;
using display::Surface;
using testing::ScratchDirectory;
using testing::SilentRing;

constexpr int kWidth = platform::Video::kGraphicsWidth;
constexpr uint8_t kArrowUpScan = 72;

// A key as the BIOS delivers it: ASCII, or an extended key's scan code.
struct Key {
  uint8_t code;
  bool extended = false;
};

class ImageSaveTest : public ::testing::Test {
 protected:
  explicit ImageSaveTest(platform::DosDateTime date = {2026, 12, 16, 3, 12, 0, 0, 0})
      : host(date),
        machine(host, program_exit, output),
        surface(machine.Screen(), program_exit, [this](std::string_view line) { machine.WriteLine(line); }),
        analysis(ring),
        layout(surface, analysis),
        pointer(machine.MouseServices(), machine.Screen(), surface, program_exit),
        save(machine, surface, layout, pointer) {
    machine.Files().SetCurrentDirectory(scratch.Path());
    analysis.ComputeAnalysisParameters();
    surface.OpenGraphics();
    surface.SetDisplayMode(Surface::kMode640x350);
    layout.ResetScreen();
    // Keys go in one at a time, each when the program waits for it, with the screen taken just before.
    host.on_key_wait = [this] {
      screens_at_key.push_back(Screen());
      ASSERT_FALSE(keys.empty()) << "the program waits for a key the test did not give";
      const Key key = keys.front();
      keys.pop_front();
      if (key.extended) {
        machine.Keys().PushExtended(key.code);
      } else {
        machine.Keys().PushAscii(key.code);
      }
    };
  }

  void Type(std::string_view text) {
    for (char c : text) keys.push_back({static_cast<uint8_t>(c)});
  }
  std::vector<uint8_t> Screen() const {
    const uint8_t* pixels = machine_view().PagePixels(0);
    return {pixels, pixels + static_cast<std::size_t>(kWidth) * machine_view().Height()};
  }
  const platform::Video& machine_view() const { return const_cast<platform::Machine&>(machine).Screen(); }
  // The screen's pixels inside a rectangle, row by row.
  static std::vector<uint8_t> Area(const std::vector<uint8_t>& screen, int x1, int y1, int x2, int y2) {
    std::vector<uint8_t> area;
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) area.push_back(screen[static_cast<std::size_t>(y) * kWidth + x]);
    }
    return area;
  }
  // What the text looks like in the 8x8 font at (x, y) of an otherwise black 640x350 screen, in colour 15.
  std::vector<uint8_t> TextAlone(int x, int y, std::string_view text) {
    platform::Video video;
    Surface reference(video, program_exit, [](std::string_view) {});
    reference.OpenGraphics();
    reference.SetDisplayMode(Surface::kMode640x350);
    reference.SetDrawColour(15);
    reference.WriteTextAt(x, y, text);
    const uint8_t* pixels = video.PagePixels(0);
    return {pixels, pixels + static_cast<std::size_t>(kWidth) * video.Height()};
  }

  testing::WatchedHeadlessHost host;
  testing::ThrowingExit program_exit;
  std::ostringstream output;
  platform::Machine machine;
  ScratchDirectory scratch;
  SilentRing ring;
  Surface surface;
  analysis::AnalysisState analysis;
  display::ScreenLayout layout;
  pointer::Pointer pointer;
  ImageSave save;
  std::deque<Key> keys;
  std::vector<std::vector<uint8_t>> screens_at_key;
};

TEST_F(ImageSaveTest, TenLettersGiveAnEightLetterNameAndTheLastTwoChangeNothing) {
  Type("abcdefghij\r");
  EXPECT_EQ(save.EnterFileName(263, 23), "ABCDEFGH");
  ASSERT_EQ(screens_at_key.size(), 11u);
  // Taken before the 9th, 10th and Enter keys: the name field stays as the 8th key left it.
  EXPECT_EQ(Area(screens_at_key[8], 263, 23, 335, 31), Area(screens_at_key[10], 263, 23, 335, 31));
  EXPECT_NE(Area(screens_at_key[7], 263, 23, 335, 31), Area(screens_at_key[8], 263, 23, 335, 31));
  EXPECT_EQ(surface.DrawColour(), 14);
}

TEST_F(ImageSaveTest, PromptTextAndHintAreDrawnAndEnterClearsOnlyTheHint) {
  Type("ab\r");
  EXPECT_EQ(save.EnterFileName(263, 23), "AB");
  const std::vector<uint8_t> prompt = TextAlone(151, 23, ImageSave::kPromptText);
  EXPECT_EQ(Area(screens_at_key[0], 151, 23, 455, 31), Area(prompt, 151, 23, 455, 31));
  const std::vector<uint8_t> after = Screen();
  EXPECT_EQ(Area(after, 151, 23, 270, 31), Area(prompt, 151, 23, 270, 31));
  EXPECT_EQ(Area(after, 343, 23, 455, 31), std::vector<uint8_t>(113 * 9, 0));
}

TEST_F(ImageSaveTest, BackspaceOnAnEmptyNameRedrawsTheEmptyField) {
  Type("a\b\b\x1b");
  EXPECT_EQ(save.EnterFileName(263, 23), "");
  // The field before the first key and after the backspaces: ":________", nothing else.
  EXPECT_EQ(Area(screens_at_key[0], 263, 23, 335, 31), Area(Screen(), 263, 23, 335, 31));
  EXPECT_NE(Area(screens_at_key[1], 263, 23, 335, 31), Area(Screen(), 263, 23, 335, 31));
}

TEST_F(ImageSaveTest, BothHalvesOfAnExtendedKeyAreAppended) {
  Type("x");
  keys.push_back({kArrowUpScan, true});
  Type("\r");
  EXPECT_EQ(save.EnterFileName(263, 23), std::string("X\0H", 3));
}

TEST_F(ImageSaveTest, EscapeGivesAnEmptyNameAndSavesNothing) {
  Type("name\x1b");
  save.SaveScreen();
  EXPECT_TRUE(scratch.Names().empty());
  EXPECT_EQ(host.headless.SpeakerHz(), 0);
}

TEST_F(ImageSaveTest, F7SavesTheScreenThenRestoresTheTopAreaAndMarksTheRow) {
  testing::FillWaterfallLike({machine.Screen().PagePixels(0) + 60 * kWidth, 290 * kWidth}, kWidth);
  const std::vector<uint8_t> before = Screen();
  constexpr int16_t kCurrentRow = 100;
  Type("shot\r");
  save.SaveImageCommand(kCurrentRow);
  EXPECT_EQ(scratch.Names(), std::vector<std::string>{"SHOT.GIF"});
  const testing::GiflibImage image = testing::DecodeWithGiflib(scratch.Path() / "SHOT.GIF");
  ASSERT_TRUE(image.ok);
  // The file holds the prompt with the name and the date stamp over the top area, and the waterfall.
  // The prompt without its hint, the name written over the underscores, the date stamp.
  const std::vector<uint8_t> prompt = TextAlone(151, 23, "     File Name:________");
  const std::vector<uint8_t> name = TextAlone(263, 23, ":SHOT");
  const std::vector<uint8_t> stamp = TextAlone(35, 45, "Dec 16 2026");
  std::vector<uint8_t> at_save = before;
  for (std::size_t i = 0; i < at_save.size(); ++i) {
    const std::size_t y = i / kWidth;
    const std::size_t x = i % kWidth;
    if (y >= 23 && y <= 31 && x >= 151 && x <= 455) at_save[i] = prompt[i] | name[i];
    if (stamp[i] != 0) at_save[i] = stamp[i];
  }
  EXPECT_EQ(Area(image.pixels, 0, 60, 639, 348), Area(at_save, 0, 60, 639, 348));
  EXPECT_EQ(Area(image.pixels, 151, 23, 455, 31), Area(at_save, 151, 23, 455, 31));
  EXPECT_EQ(Area(image.pixels, 35, 45, 130, 52), Area(at_save, 35, 45, 130, 52));
  // Afterwards: the normal top area, the waterfall as it was but for a grey line at the current row and the
  // black bottom row.
  const std::vector<uint8_t> after = Screen();
  EXPECT_EQ(Area(after, 0, 0, 639, 59), Area(before, 0, 0, 639, 59));
  EXPECT_EQ(Area(after, 0, 160, 639, 160), std::vector<uint8_t>(640, 7));
  EXPECT_EQ(Area(after, 0, 161, 639, 348), Area(before, 0, 161, 639, 348));
  EXPECT_EQ(Area(after, 0, 349, 639, 349), std::vector<uint8_t>(640, 0));
  EXPECT_EQ(surface.DrawColour(), 14);
}

TEST_F(ImageSaveTest, AFailedSaveShowsTheMessageBeforeTheToneAndTheWait) {
  scratch.WriteFile("NUL", "");
  keys.push_back({'x'});
  keys.push_back({0, false});  // an extended key's first half: code 0 in the name
  Type("\r");
  std::vector<uint8_t> screen_at_tone;
  int64_t tone_start_us = -1;
  int64_t tone_end_us = -1;
  host.on_tone = [&](int hz) {
    if (hz == 600) {
      screen_at_tone = Screen();
      tone_start_us = host.Time().NowMicros();
    } else if (hz == 0 && tone_start_us >= 0 && tone_end_us < 0) {
      tone_end_us = host.Time().NowMicros();
    }
  };
  const int64_t start_us = host.Time().NowMicros();
  save.SaveScreen();
  const std::vector<uint8_t> message = TextAlone(200, 23, ImageSave::kFailureText);
  ASSERT_FALSE(screen_at_tone.empty());
  EXPECT_EQ(Area(screen_at_tone, 191, 23, 455, 31), Area(message, 191, 23, 455, 31));
  EXPECT_EQ(tone_end_us - tone_start_us, 2'000'000);
  EXPECT_GE(host.Time().NowMicros() - start_us, 17'000'000);
  EXPECT_EQ(Area(Screen(), 191, 23, 455, 31), Area(message, 191, 23, 455, 31));
  EXPECT_EQ(scratch.Names(), std::vector<std::string>{"NUL"});
}

// The program shows only its message; what the system said goes to standard error, in one line.
TEST_F(ImageSaveTest, AFailedSaveSaysTheSystemsReason) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* typed;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"read-only directory",
       [this] { fs::permissions(scratch.Path(), fs::perms::owner_read | fs::perms::owner_exec); }, "ro\r",
       "cannot write 'RO.gif': the directory is read-only"},
      {"full disk", [this] { machine.Files().SetFreeDiskSpace(100); }, "full\r",
       "cannot write 'FULL.GIF': No space left on device"},
      {"invalid name", [] {}, "a*b\r", "cannot write 'A*B.gif': not a valid DOS file name"},
  };
  std::vector<std::string> reports;
  machine.Files().SetReplacementFailureReport(
      [&reports](std::string_view line) { reports.emplace_back(line); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reports.clear();
    c.arrange();
    Type(c.typed);
    save.SaveScreen();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].rfind(c.reason, 0), 0u) << reports[0];
    EXPECT_EQ(Area(Screen(), 191, 23, 455, 31),
              Area(TextAlone(200, 23, ImageSave::kFailureText), 191, 23, 455, 31));
    fs::permissions(scratch.Path(), fs::perms::owner_all);
    machine.Files().SetFreeDiskSpace(std::nullopt);
  }
  EXPECT_TRUE(scratch.Names().empty());
}

// A quit request during a save: the save goes on to its end, as no wait of the PC is in it.
TEST_F(ImageSaveTest, AQuitRequestWhileTheNameIsTypedLetsTheSaveFinish) {
  host.on_key_wait = [this] {
    for (const char c : std::string_view("done\r")) machine.Keys().PushAscii(static_cast<uint8_t>(c));
    host.RequestQuit();
  };
  save.SaveScreen();
  EXPECT_TRUE(testing::DecodeWithGiflib(scratch.Path() / "DONE.GIF").ok);
}

// A save that fails and a quit request in its wait: the older file as it was, no temporary file.
TEST_F(ImageSaveTest, AQuitRequestAfterAFailedSaveLeavesTheOlderFile) {
  scratch.WriteFile("DONE.GIF", "older");
  machine.Files().SetFreeDiskSpace(100);
  machine.Files().SetReplacementFailureReport([](std::string_view) {});
  host.on_tone = [this](int) { host.RequestQuit(); };
  Type("done\r");
  EXPECT_THROW(save.SaveScreen(), testing::ProgramEnded);
  EXPECT_EQ(scratch.ReadFile("DONE.GIF"), "older");
  EXPECT_EQ(scratch.Names(), std::vector<std::string>{"DONE.GIF"});
}

// A save by name, as a batch save makes it: no key is read, and the file holds the screen as it
// stands, without a date stamp, with the colour table asked for.
TEST_F(ImageSaveTest, ASaveByNameWritesTheScreenAsItStandsWithoutThePrompt) {
  testing::FillWaterfallLike({machine.Screen().PagePixels(0) + 60 * kWidth, 290 * kWidth}, kWidth);
  const std::vector<uint8_t> before = Screen();
  EXPECT_TRUE(save.Save("NAMED", {.gif = {.global_palette = true}}));
  EXPECT_TRUE(screens_at_key.empty());
  EXPECT_EQ(scratch.Names(), std::vector<std::string>{"NAMED.GIF"});
  const testing::GiflibImage image = testing::DecodeWithGiflib(scratch.Path() / "NAMED.GIF");
  ASSERT_TRUE(image.ok);
  EXPECT_EQ(Area(image.pixels, 0, 0, 639, 348), Area(before, 0, 0, 639, 348));
  EXPECT_EQ(testing::ParseGifLayout(scratch.ReadFile("NAMED.GIF")).colour_table.size(), 16u * 3);
  EXPECT_EQ(Area(Screen(), 0, 0, 639, 59), Area(before, 0, 0, 639, 59));
}

// Without the failure report, a failed save says so only by what it returns: no message, tone or wait.
TEST_F(ImageSaveTest, AFailedSaveByNameWithoutTheReportOnlyReturnsFalse) {
  machine.Files().SetFreeDiskSpace(100);
  machine.Files().SetReplacementFailureReport([](std::string_view) {});
  bool sounded = false;
  host.on_tone = [&sounded](int) { sounded = true; };
  const std::vector<uint8_t> before = Screen();
  const int64_t start_us = host.Time().NowMicros();
  EXPECT_FALSE(save.Save("FULL", {.date_stamp = true, .report_failure = false, .gif = {}}));
  EXPECT_FALSE(sounded);
  EXPECT_EQ(host.Time().NowMicros(), start_us);
  EXPECT_EQ(Area(Screen(), 191, 23, 455, 31), Area(before, 191, 23, 455, 31));
  EXPECT_TRUE(scratch.Names().empty());
}

class ImageSaveDateTest : public ImageSaveTest {
 protected:
  ImageSaveDateTest() : ImageSaveTest({1994, 12, 5, 1, 10, 0, 0, 0}) {}
};

TEST_F(ImageSaveDateTest, TheDateStampGoesIntoTheImageWithoutLeadingZeros) {
  Type("dated\r");
  save.SaveScreen();
  const testing::GiflibImage image = testing::DecodeWithGiflib(scratch.Path() / "DATED.GIF");
  ASSERT_TRUE(image.ok);
  const std::vector<uint8_t> stamp = TextAlone(35, 45, "Dec 5 1994");
  const std::vector<uint8_t> stamped = Area(image.pixels, 35, 45, 114, 52);
  const std::vector<uint8_t> expected = Area(stamp, 35, 45, 114, 52);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] != 0) {
      EXPECT_EQ(stamped[i], 15) << i;
    }
  }
}

}  // namespace
}  // namespace talven::image_export
