/*
 * Saves known screens as GIF files in a scratch directory and reads the bytes back in two ways:
 * taken apart into header fields, sub-blocks and LZW codes, and decoded by giflib as an
 * independent judge of the pixels. A test first opens a graphics mode, which fixes the screen
 * height, then fills the video page and lets the encoder read it through the surface. Saving
 * alters the screen, so expected pixels have to be copied before the save. Other tests make the
 * save fail and check that the directory is as it was.
 */
#include "export/gif_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/video/video.h"
#include "support/gif_reading.h"
#include "support/scratch_directory.h"
#include "support/screen_patterns.h"
#include "support/throwing_exit.h"

namespace talven::image_export {
namespace {

using display::Surface;
using testing::GifCode;
using testing::GifFileLayout;
using testing::ScratchDirectory;

constexpr int kWidth = platform::Video::kGraphicsWidth;

class GifEncoderTest : public ::testing::Test {
 protected:
  // A failed ASSERT returns only from this helper, not from the test that called it.
  void Open(int mode) {
    surface.OpenGraphics();
    surface.SetDisplayMode(mode);
    ASSERT_EQ(surface.GraphicsStatus(), Surface::kStatusOk);
  }
  std::span<uint8_t> Screen() {
    // A live view of page 0, so filling it draws on the screen. Its length follows the current
    // mode, 640 * 350 = 224000 or 640 * 480 = 307200 pixels, so take it again after each Open.
    return {video.PagePixels(0), static_cast<std::size_t>(kWidth) * video.Height()};
  }
  std::vector<uint8_t> ScreenCopy() {
    const std::span<uint8_t> screen = Screen();
    return {screen.begin(), screen.end()};
  }
  bool SaveWholeScreen(const std::string& name, GifOptions options = {}) {
    GifEncoder encoder(surface, files, program_exit, options);
    // The corners are inclusive: 0 to 639 and 0 to 349 cover all of a 640x350 screen.
    return encoder.WriteGif(name, 0, 0, static_cast<int16_t>(surface.LargestX()),
                            static_cast<int16_t>(surface.LargestY()), 0, 4);
  }
  // Saves the screen and checks that giflib reads back exactly its colour numbers, bar the bottom
  // row, which the save leaves black on the screen and in the file.
  GifFileLayout RoundTrip(const std::string& name) {
    const std::vector<uint8_t> before = ScreenCopy();
    // Only EXPECT checks work here, as ASSERT needs a function that returns void.
    EXPECT_TRUE(SaveWholeScreen(name));
    const std::vector<uint8_t> after = ScreenCopy();
    // Index of the first pixel of the bottom row, 224000 - 640 = 223360 at 350 lines.
    const std::size_t bottom_row = before.size() - kWidth;
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + bottom_row, after.begin()));
    EXPECT_TRUE(std::all_of(after.begin() + bottom_row, after.end(), [](uint8_t p) { return p == 0; }));
    const testing::GiflibImage image = testing::DecodeWithGiflib(scratch.Path() / name);
    EXPECT_TRUE(image.ok);
    EXPECT_EQ(image.width, kWidth);
    EXPECT_EQ(image.height, video.Height());
    // The three-iterator mismatch below has no end for the second range, so the sizes must agree
    // first.
    if (image.pixels.size() == before.size()) {
      // Equal pictures stop exactly at bottom_row. On failure the printed offset locates the first
      // wrong pixel: 1290 is row 2, column 10.
      const auto mismatch = std::mismatch(image.pixels.begin(), image.pixels.end() - kWidth, before.begin());
      EXPECT_EQ(mismatch.first - image.pixels.begin(), static_cast<std::ptrdiff_t>(bottom_row));
    }
    return testing::ParseGifLayout(scratch.ReadFile(name));
  }
  static int CountClearCodes(const GifFileLayout& layout) {
    // With 4-bit pixels the codes 0 to 15 are colours, 16 clears the table, 17 ends the data and
    // 18 is the first table entry.
    return static_cast<int>(std::count_if(layout.codes.begin(), layout.codes.end(),
                                          [](const GifCode& c) { return c.code == 16; }));
  }

  // Members are built in the order declared: surface takes video and program_exit, and files takes
  // the path of scratch, so each must stay below what it is built from.
  platform::Video video;
  testing::ThrowingExit program_exit;
  Surface surface{video, program_exit, [](std::string_view) {}};
  ScratchDirectory scratch;
  platform::DosFiles files{scratch.Path()};
};

TEST_F(GifEncoderTest, SingleColourScreenIs754BytesOf671Codes) {
  Open(Surface::kMode640x350);
  testing::FillOneColour(Screen(), 9);
  const GifFileLayout layout = RoundTrip("ONE.GIF");
  const std::string bytes = scratch.ReadFile("ONE.GIF");
  // 24 header bytes, 254 + 254 + 217 data bytes with 3 length bytes, the terminator and the
  // trailer make 754.
  ASSERT_EQ(bytes.size(), 754u);
  // The length is given because the header holds zero bytes, which would end a plain C string.
  // Sizes are low byte first: 80 02 is 640, 5E 01 is 350.
  const std::string header("GIF87a\x80\x02\x5E\x01\x63\x00\x00\x2C\x00\x00\x00\x00\x80\x02\x5E\x01\x00\x04",
                           24);
  EXPECT_EQ(bytes.substr(0, 24), header);
  EXPECT_EQ(layout.block_sizes, (std::vector<int>{254, 254, 217}));
  EXPECT_EQ(layout.terminator_offset, 752u);
  EXPECT_EQ(layout.trailer, 0x3B);
  // Runs of 1, 2, 3 ... pixels: code 0, then 18, 19, ...; the 554 pixels left over are run code 570.
  std::vector<int> expected = {16, 9};
  // Code n stands for a run of n - 16 pixels, so 684 is 668 pixels. The runs from 1 to 668 add up
  // to 223446, and 224000 - 223446 = 554 is sent as 554 + 16 = 570.
  for (int code = 18; code <= 684; ++code) expected.push_back(code);
  expected.push_back(570);
  expected.push_back(17);
  ASSERT_EQ(layout.codes.size(), 671u);
  std::vector<int> codes;
  int widest = 0;
  for (const GifCode& c : layout.codes) {
    codes.push_back(c.code);
    widest = std::max(widest, c.width);
  }
  EXPECT_EQ(codes, expected);
  EXPECT_EQ(widest, 10);
  EXPECT_EQ(CountClearCodes(layout), 1);
}

TEST_F(GifEncoderTest, WaterfallLikeScreensRoundTripThroughGiflib) {
  for (const int mode : {Surface::kMode640x350, Surface::kMode640x480}) {
    Open(mode);
    testing::FillWaterfallLike(Screen(), kWidth);
    const GifFileLayout layout = RoundTrip("FALL.GIF");
    EXPECT_TRUE(layout.valid);
    EXPECT_EQ(layout.screen_height, video.Height());
  }
}

TEST_F(GifEncoderTest, RandomScreenResetsTheTableWithClearCodesAtTwelveBits) {
  Open(Surface::kMode640x480);
  testing::FillRandom(Screen());
  const GifFileLayout layout = RoundTrip("RANDOM.GIF");
  ASSERT_TRUE(layout.valid);
  EXPECT_GT(CountClearCodes(layout), 10);
  // Starts at 1 to pass over the clear code that opens the data, and stops one short so that both
  // neighbours exist.
  for (std::size_t i = 1; i + 1 < layout.codes.size(); ++i) {
    if (layout.codes[i].code != 16) continue;
    // The prefix before a reset and the clear code go out 12 bits wide, the next code 5 bits wide.
    EXPECT_EQ(layout.codes[i - 1].width, 12) << i;
    EXPECT_EQ(layout.codes[i].width, 12) << i;
    EXPECT_EQ(layout.codes[i + 1].width, 5) << i;
  }
  EXPECT_TRUE(
      std::all_of(layout.block_sizes.begin(), layout.block_sizes.end(), [](int n) { return n <= 254; }));
}

TEST_F(GifEncoderTest, DataFillingWholeSubBlocksEndsWithAFullBlockAndTheTerminator) {
  Open(Surface::kMode640x350);
  testing::FillRandom(Screen());
  const std::vector<uint8_t> original = ScreenCopy();
  // Strips of random pixels, one column wider at a time, until the data ends on a block boundary.
  constexpr int kRows = 4;
  bool found = false;
  for (int16_t right = 8; right < 640 && !found; ++right) {
    GifEncoder encoder(surface, files, program_exit);
    ASSERT_TRUE(encoder.WriteGif("STRIP.GIF", 0, 0, right, kRows - 1, 0, 4));
    // Each save blackens the last row of its strip, so the four rows are put back and every width
    // starts from the same pixels.
    std::copy(original.begin(), original.begin() + kRows * kWidth, Screen().begin());  // the black last row
    const GifFileLayout layout = testing::ParseGifLayout(scratch.ReadFile("STRIP.GIF"));
    ASSERT_TRUE(layout.valid);
    // A last block of 254 bytes means no partly filled block was left to write. Two blocks are
    // asked for so that a full one also precedes it.
    if (layout.block_sizes.size() < 2 || layout.block_sizes.back() != 254) continue;
    found = true;
    EXPECT_TRUE(
        std::all_of(layout.block_sizes.begin(), layout.block_sizes.end(), [](int n) { return n == 254; }));
    EXPECT_EQ(layout.codes.back().code, 17);
    EXPECT_EQ(layout.terminator, 0);
    const testing::GiflibImage image = testing::DecodeWithGiflib(scratch.Path() / "STRIP.GIF");
    ASSERT_TRUE(image.ok);
    EXPECT_EQ(image.pixels[0], original[0]);
  }
  EXPECT_TRUE(found);
}

TEST_F(GifEncoderTest, ARectangleIsWrittenAtTheOriginWithItsOwnSize) {
  Open(Surface::kMode640x350);
  testing::FillRandom(Screen());
  const std::vector<uint8_t> before = ScreenCopy();
  GifEncoder encoder(surface, files, program_exit);
  // Inclusive corners again: 100 to 199 is 100 columns, 50 to 79 is 30 rows.
  ASSERT_TRUE(encoder.WriteGif("PART.GIF", 100, 50, 199, 79, 3, 4));
  const GifFileLayout layout = testing::ParseGifLayout(scratch.ReadFile("PART.GIF"));
  EXPECT_EQ(layout.screen_width, 100);
  EXPECT_EQ(layout.screen_height, 30);
  EXPECT_EQ(layout.background, 3);
  EXPECT_EQ(layout.image_left, 0);
  EXPECT_EQ(layout.image_top, 0);
  const testing::GiflibImage image = testing::DecodeWithGiflib(scratch.Path() / "PART.GIF");
  ASSERT_TRUE(image.ok);
  // Stops at 29 of the 30 rows, as the last one is blacked out by the save. File pixel 0 is screen
  // pixel 50 * 640 + 100 = 32100.
  for (int y = 0; y < 29; ++y) {
    for (int x = 0; x < 100; ++x) {
      ASSERT_EQ(image.pixels[y * 100 + x], before[(50 + y) * kWidth + 100 + x]) << x << "," << y;
    }
  }
}

TEST_F(GifEncoderTest, LeavesTheWholeScreenAsWindowAndColourFifteen) {
  Open(Surface::kMode640x350);
  surface.SetDrawingWindow(10, 10, 20, 20, false);
  surface.SetDrawColour(3);
  ASSERT_TRUE(SaveWholeScreen("STATE.GIF"));
  EXPECT_EQ(surface.DrawColour(), 15);
  // The far corner reaches its own place in video memory only if the small window set above no
  // longer applies.
  surface.SetPixel(639, 349, 5);
  EXPECT_EQ(video.PagePixels(0)[349 * kWidth + 639], 5);
}

TEST_F(GifEncoderTest, PaletteOptionAddsTheSixteenDisplayColours) {
  Open(Surface::kMode640x350);
  testing::FillWaterfallLike(Screen(), kWidth);
  ASSERT_TRUE(SaveWholeScreen("PAL.GIF", GifOptions{.global_palette = true}));
  const GifFileLayout layout = testing::ParseGifLayout(scratch.ReadFile("PAL.GIF"));
  // 0xE3 is the 0x63 of a file without a palette plus 0x80, the flag for a global colour table.
  // Sixteen colours of three bytes give the 48 below.
  EXPECT_EQ(layout.flags, 0xE3);
  ASSERT_EQ(layout.colour_table.size(), 48u);
  const testing::GiflibImage image = testing::DecodeWithGiflib(scratch.Path() / "PAL.GIF");
  ASSERT_TRUE(image.ok);
  EXPECT_EQ(image.colour_map,
            std::vector<uint32_t>(platform::kStandardPalette.begin(), platform::kStandardPalette.end()));
}

struct FailureCase {
  const char* what;
  // A std::string, not a C string, because one case has a code 0 inside the name.
  std::string name;
  // Null when the case needs no setup. A plain function pointer allows no captures, so the case's
  // own directory and file services are passed in.
  void (*prepare)(platform::DosFiles&, const ScratchDirectory&);
};

TEST_F(GifEncoderTest, FailedSavesReturnFalseAndLeaveTheOlderFileIntact) {
  // 500 bytes hold the header but not the picture, since even a one-colour screen takes 754; with
  // 0 bytes not even the header fits.
  const FailureCase cases[] = {
      {"name with code 0", std::string("OLD\0H.gif", 9), nullptr},
      {"path separator", "../OLD.gif", nullptr},
      {"device name", "NUL.gif", nullptr},
      {"full disk", "OLD.gif",
       [](platform::DosFiles& f, const ScratchDirectory&) { f.SetFreeDiskSpace(500); }},
      {"disk full at once", "OLD.gif",
       [](platform::DosFiles& f, const ScratchDirectory&) { f.SetFreeDiskSpace(0); }},
      {"read-only directory", "OLD.gif",
       [](platform::DosFiles&, const ScratchDirectory& s) {
         std::filesystem::permissions(
             s.Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
       }},
      {"read-only file", "old.GIF",
       [](platform::DosFiles&, const ScratchDirectory& s) {
         // POSIX lets a rename replace a read-only file in a writable directory, so this case
         // fails only if the file's own mode counts.
         std::filesystem::permissions(s.Path() / "OLD.GIF", std::filesystem::perms::owner_read);
       }},
  };
  Open(Surface::kMode640x350);
  for (const FailureCase& c : cases) {
    // A fresh directory and file service for each case keep disk limits and permissions from
    // reaching the next one.
    ScratchDirectory directory;
    directory.WriteFile("OLD.GIF", "older picture");
    platform::DosFiles dos(directory.Path());
    if (c.prepare != nullptr) c.prepare(dos, directory);
    testing::FillRandom(Screen());
    GifEncoder encoder(surface, dos, program_exit);
    EXPECT_FALSE(encoder.WriteGif(c.name, 0, 0, 639, 349, 0, 4)) << c.what;
    // Write permission comes back here because deleting a directory's contents needs it.
    std::filesystem::permissions(directory.Path(), std::filesystem::perms::owner_all);
    // The older file must be the only entry, so a partial or temporary file left behind fails too.
    EXPECT_EQ(directory.Names(), std::vector<std::string>{"OLD.GIF"}) << c.what;
    EXPECT_EQ(directory.ReadFile("OLD.GIF"), "older picture") << c.what;
  }
  EXPECT_EQ(scratch.Names(), std::vector<std::string>{});
}

TEST_F(GifEncoderTest, ASuccessfulSaveReplacesAnOlderFileOfAnySpelling) {
  Open(Surface::kMode640x350);
  scratch.WriteFile("old.gif", "older picture");
  testing::FillOneColour(Screen(), 2);
  ASSERT_TRUE(SaveWholeScreen("OLD.gif"));
  // The file keeps the spelling it had on disk, not the one given to the save.
  EXPECT_EQ(scratch.Names(), std::vector<std::string>{"old.gif"});
  EXPECT_EQ(scratch.ReadFile("old.gif").size(), 754u);
}

TEST_F(GifEncoderTest, TooLittleHeapEndsTheProgramWithRunTimeError203) {
  Open(Surface::kMode640x350);
  files.SetLargestFreeHeapBlock(15000);  // the code table fits, the key table does not
  GifEncoder encoder(surface, files, program_exit);
  // The throwing exit turns the program's end into an exception, so reaching the line after the
  // save means the heap check did not stop it.
  try {
    encoder.WriteGif("HEAP.GIF", 0, 0, 639, 349, 0, 4);
    ADD_FAILURE() << "the program went on";
  } catch (const testing::ProgramEnded& ended) {
    EXPECT_EQ(ended.exit_code, 203);
  }
  EXPECT_TRUE(scratch.Names().empty());
}

}  // namespace
}  // namespace talven::image_export
