// The decoder's own rules and every way a file can be broken: what the result is, whether the file
// counts as opened, and what the screen shows.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "support/watched_host.h"
#include "viewer/decoder_rig.h"
#include "viewer/gif_bytes.h"
#include "viewer/gif_decoder.h"

namespace talven::viewer {
namespace {

using testing::DecoderRig;
using testing::HandMadeGif;

// The first `count` pixels of the screen's top row.
std::vector<int> TopRow(const std::vector<uint8_t>& screen, int count) {
  return {screen.begin(), screen.begin() + count};
}

// Code size 2: clear 4, end 5, first free 6; codes 3 bits wide until 8 entries.
constexpr int kClear = 4;
constexpr int kEnd = 5;

struct StreamCase {
  const char* name;
  std::vector<uint8_t> file;
  bool result;
  std::vector<int> top_row;  // the first 4 pixels shown
};

class CodeStreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(CodeStreamTest, DrawsAndReports) {
  DecoderRig rig;
  EXPECT_EQ(rig.Decode(GetParam().file), GetParam().result);
  EXPECT_TRUE(rig.decoder.PictureFileOpened);
  EXPECT_EQ(TopRow(rig.shown, 4), GetParam().top_row);
}

const HandMadeGif kPlain{};

INSTANTIATE_TEST_SUITE_P(
    Streams, CodeStreamTest,
    ::testing::Values(
        // The entry made after code 3 brings NextCode to 8: the codes after it are 4 bits wide.
        StreamCase{"plain",
                   kPlain.Bytes({{kClear, 3}, {1, 3}, {2, 3}, {3, 3}, {0, 4}, {kEnd, 4}}),
                   true,
                   {1, 2, 3, 0}},
        // Code 6 is NextCode: the previous string (1) and its own first pixel.
        StreamCase{"code_equal_to_next_code",
                   kPlain.Bytes({{kClear, 3}, {1, 3}, {6, 3}, {kEnd, 3}}),
                   true,
                   {1, 1, 1, 0}},
        StreamCase{"no_clear_code_first", kPlain.Bytes({{2, 3}, {6, 3}, {kEnd, 3}}), true, {2, 2, 2, 0}},
        StreamCase{"clear_then_end", kPlain.Bytes({{kClear, 3}, {kEnd, 3}}), true, {0, 0, 0, 0}},
        // A code above NextCode has no string: the decode stops, the pixels so far stay.
        StreamCase{
            "code_beyond_table", kPlain.Bytes({{kClear, 3}, {3, 3}, {7, 3}, {kEnd, 3}}), false, {3, 0, 0, 0}},
        StreamCase{
            "table_code_after_clear", kPlain.Bytes({{kClear, 3}, {6, 3}, {kEnd, 3}}), false, {0, 0, 0, 0}},
        StreamCase{"no_end_code", kPlain.Bytes({{kClear, 3}, {1, 3}, {2, 3}}), false, {1, 2, 0, 0}},
        // The last pixel of the image ends the decode; more data draws nothing.
        StreamCase{"more_pixels_than_image",
                   HandMadeGif{.image_width = 2, .image_height = 1}.Bytes(
                       {{kClear, 3}, {1, 3}, {2, 3}, {3, 3}, {3, 3}}),
                   true,
                   {1, 2, 0, 0}},
        StreamCase{"extension_skipped",
                   HandMadeGif{.before_image = {'!', 0xFE, 3, 'a', 'b', 'c', 0}}.Bytes(
                       {{kClear, 3}, {3, 3}, {kEnd, 3}}),
                   true,
                   {3, 0, 0, 0}}),
    [](const auto& test) { return std::string(test.param.name); });

struct BadFile {
  const char* name;
  std::vector<uint8_t> file;
  bool screen_kept;  // else cleared by the mode chosen from the height read
};

class BadFileTest : public ::testing::TestWithParam<BadFile> {};

// A file that opens but cannot be decoded shows the prompt over the screen as it was, or as the mode
// change left it.
TEST_P(BadFileTest, RefusedWithThePrompt) {
  DecoderRig rig;
  rig.surface.SetDrawColour(12);
  rig.surface.WriteTextAt(0, 0, "list");
  const std::vector<uint8_t> before = rig.Screen();
  EXPECT_FALSE(rig.Decode(GetParam().file));
  EXPECT_TRUE(rig.decoder.PictureFileOpened);
  EXPECT_EQ(rig.files.close_count, 1);
  EXPECT_EQ(rig.shown, GetParam().screen_kept ? before : std::vector<uint8_t>(before.size(), 0));
}

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

std::vector<uint8_t> Then(std::vector<uint8_t> bytes, uint8_t byte) {
  bytes.push_back(byte);
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadFileTest,
    ::testing::Values(
        BadFile{"gif89a", HandMadeGif{.signature = "GIF89a"}.Bytes({{kClear, 3}, {kEnd, 3}}), true},
        BadFile{"lower_case_signature", HandMadeGif{.signature = "gif87a"}.Bytes({{kEnd, 3}}), true},
        BadFile{"empty", {}, true}, BadFile{"signature_only", {'G', 'I', 'F', '8', '7', 'a'}, true},
        BadFile{"trailer_instead_of_image", Then(Cut(kPlain.Bytes({{kEnd, 3}}), 13), ';'), false},
        BadFile{"ends_after_screen_descriptor", Cut(kPlain.Bytes({{kEnd, 3}}), 13), false},
        BadFile{"cut_in_image_descriptor", Cut(kPlain.Bytes({{kEnd, 3}}), 20), false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(GifDecoderTest, CodeSizesOutsideTwoToEightAreRefused) {
  for (const int code_size : {0, 1, 9, 12}) {
    DecoderRig rig;
    EXPECT_FALSE(rig.Decode(HandMadeGif{.code_size = code_size}.Bytes({{0, 8}, {0, 8}}))) << code_size;
    EXPECT_TRUE(rig.decoder.PictureFileOpened);
  }
}

TEST(GifDecoderTest, FileCutInItsDataShowsWhatItHolds) {
  const std::vector<uint8_t> file = kPlain.Bytes({{kClear, 3}, {1, 3}, {2, 3}, {3, 3}, {kEnd, 3}});
  DecoderRig rig;
  // Header, image descriptor and code size are 24 bytes; then a length byte and the data, cut after
  // its first byte, which holds the clear code, pixel 1 and part of the next code.
  EXPECT_FALSE(rig.Decode(Cut(file, 26)));
  EXPECT_EQ(TopRow(rig.shown, 4), (std::vector<int>{1, 0, 0, 0}));
}

struct Unopened {
  const char* name;
  int heap_checks;  // how many heap checks find a free block
  bool read_only;
  bool present;
};

class UnopenedTest : public ::testing::TestWithParam<Unopened> {};

// Without memory for the first two buffers, or without the file, nothing is shown and the caller
// learns the file was not opened.
TEST_P(UnopenedTest, NothingShown) {
  DecoderRig rig;
  rig.files.heap_checks_until_full = GetParam().heap_checks;
  if (GetParam().present) rig.files.Add("PICTURE.GIF", kPlain.Bytes({{kClear, 3}, {1, 3}, {kEnd, 3}}));
  if (GetParam().read_only) rig.files.MakeReadOnly("PICTURE.GIF");
  EXPECT_FALSE(rig.decoder.DecodePicture("picture.gif", 0, 0));
  EXPECT_FALSE(rig.decoder.PictureFileOpened);
  EXPECT_EQ(rig.files.close_count, 0);
  EXPECT_FALSE(rig.machine.machine.Keys().KeyPressed());
}

INSTANTIATE_TEST_SUITE_P(Cases, UnopenedTest,
                         ::testing::Values(Unopened{"missing", -1, false, false},
                                           Unopened{"read_only", -1, true, true},
                                           Unopened{"no_code_buffer", 0, false, true},
                                           Unopened{"no_input_buffer", 1, false, true}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(GifDecoderTest, NoRoomForTheOverflowBufferClearsTheScreenWithoutPrompt) {
  const auto picture = testing::RandomPicture(640, 200, 4, 3);  // about 80000 bytes of data
  const std::vector<uint8_t> file =
      testing::EncodeWithGiflib(picture, testing::GifLayout{4, false, false, false});
  DecoderRig rig;
  rig.files.heap_checks_until_full = 2;
  rig.answer_prompt = false;  // a prompt would wait for ever
  rig.surface.WriteTextAt(0, 0, "list");
  EXPECT_FALSE(rig.Decode(file));
  EXPECT_TRUE(rig.decoder.PictureFileOpened);
  EXPECT_EQ(rig.shown, std::vector<uint8_t>(640 * 350, 0));
  EXPECT_EQ(rig.Screen(), std::vector<uint8_t>(640 * 350, 0));
}

// Data just past one buffer, across the move at byte 63000, and past both buffers.
TEST(GifDecoderTest, DataAroundTheOverflowMoveDecodesWhole) {
  for (const int rows : {150, 170, 300}) {
    const auto picture = testing::RandomPicture(640, rows, 4, static_cast<uint32_t>(rows));
    const auto file = testing::EncodeWithGiflib(picture, testing::GifLayout{4, false, false, false});
    DecoderRig rig;
    EXPECT_TRUE(rig.Decode(file)) << rows;
    EXPECT_EQ(testing::FirstDifference(rig.shown, testing::ExpectedScreen(picture, 350)), "")
        << rows << " rows, " << file.size() << " bytes";
  }
}

TEST(GifDecoderTest, KeyStopsThePictureWhereItIs) {
  const auto picture = testing::RandomPicture(640, 350, 4, 5);
  DecoderRig rig;
  rig.files.Add("PICTURE.GIF",
                testing::EncodeWithGiflib(picture, testing::GifLayout{4, false, false, false}));
  rig.machine.machine.Keys().PushAscii('x');
  EXPECT_TRUE(rig.decoder.DecodePicture("PICTURE.GIF", 0, 0));
  const auto drawn = std::count_if(rig.shown.begin(), rig.shown.end(), [](uint8_t p) { return p != 0; });
  EXPECT_LT(drawn, 640);
}

TEST(GifDecoderTest, ExtendedKeyStopsAtItsScanCode) {
  DecoderRig rig;
  rig.files.Add("PICTURE.GIF", testing::EncodeWithGiflib(testing::RandomPicture(640, 350, 4, 5), {}));
  rig.machine.machine.Keys().PushExtended(platform::scan::kF1);
  EXPECT_TRUE(rig.decoder.DecodePicture("PICTURE.GIF", 0, 0));
  EXPECT_FALSE(rig.machine.machine.Keys().KeyPressed());
}

TEST(GifDecoderTest, PromptBlinksInTheBottomLeftCornerUntilAKey) {
  testing::WatchedHost host;
  testing::ThrowingExit exit;
  std::ostringstream output;
  platform::Machine machine(host, exit, output);
  // F1 is pressed once the clock reaches key_at_us, with the screen taken just before.
  int64_t key_at_us = -1;
  std::vector<uint8_t> screen_at_key;
  host.on_service = [&] {
    if (key_at_us < 0 || host.time.NowMicros() < key_at_us) return;
    const uint8_t* pixels = machine.Screen().PagePixels(0);
    screen_at_key.assign(pixels, pixels + 640 * 350);
    machine.Keys().PushExtended(platform::scan::kF1);
    key_at_us = -1;
  };
  display::Surface surface(machine.Screen(), exit, [](std::string_view) {});
  testing::MemoryFiles files;
  GifDecoder decoder(machine, surface, files);
  surface.OpenGraphics();
  files.Add("PICTURE.GIF", testing::EncodeWithGiflib(testing::OneColourPicture(640, 350, 9), {}));
  int64_t closed_at_us = 0;
  files.on_close = [&] {
    closed_at_us = host.time.NowMicros();
    key_at_us = closed_at_us + 2'500'000;
  };

  EXPECT_TRUE(decoder.DecodePicture("PICTURE.GIF", 0, 0));
  // Written at 0, 1 and 2 seconds in colours 15, 8, 15; the key is seen after the third second.
  EXPECT_EQ(host.time.NowMicros() - closed_at_us, 3'000'000);
  EXPECT_EQ(surface.DrawColour(), 8);
  EXPECT_FALSE(machine.Keys().KeyPressed());  // both codes of the extended key were read
  const std::vector<uint8_t>& shown = screen_at_key;
  ASSERT_EQ(shown.size(), 640u * 350);
  std::map<int, int> corner;  // colours in the blanked corner, 185 x 9 pixels
  for (int y = 341; y <= 349; ++y)
    for (int x = 0; x <= 184; ++x) ++corner[shown[static_cast<size_t>(y) * 640 + x]];
  EXPECT_EQ(corner.count(9), 0u);
  EXPECT_GT(corner[15], 100);
  EXPECT_EQ(shown[340 * 640], 9);  // the picture above it stays
  EXPECT_EQ(shown[349 * 640 + 185], 9);
  // After the key the screen is cleared.
  const uint8_t* after = machine.Screen().PagePixels(0);
  EXPECT_EQ(std::count(after, after + 640 * 350, 0), 640 * 350);
}

TEST(GifDecoderTest, TallPictureWithoutMode2DrawsInTheCurrentModeWithoutClearing) {
  DecoderRig rig;
  rig.machine.machine.Screen().SetLargestGraphicsHeight(350);
  rig.surface.SetPixel(639, 349, 12);
  EXPECT_TRUE(rig.Decode(testing::EncodeWithGiflib(testing::OneColourPicture(100, 400, 9), {})));
  EXPECT_EQ(rig.ScreenHeight(), 350);
  EXPECT_EQ(rig.shown[640 * 349 + 639], 12);
  EXPECT_EQ(rig.shown[640 * 349 + 99], 9);
}

}  // namespace
}  // namespace talven::viewer
