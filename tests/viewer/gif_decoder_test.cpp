/*
 * Checks the decoder against giflib: each case makes a picture, encodes it, decodes the bytes once
 * with giflib and once through the rig, and compares the two screens pixel by pixel. The reference
 * is read back from the encoded file, not taken from the picture, so both decoders start from the
 * same bytes. The table at the end varies size, content and layout, and gives the screen height
 * each file must select.
 */
#include "viewer/gif_decoder.h"

#include <gtest/gtest.h>

#include "viewer/decoder_rig.h"

namespace talven::viewer {
namespace {

using testing::DecoderRig;
using testing::EncodeWithGiflib;
using testing::ExpectedScreen;
using testing::FirstDifference;
using testing::GifLayout;
using testing::IndexedPicture;

enum class Kind { kOneColour, kWaterfall, kRandom };

struct ForeignFile {
  const char* name;
  int width;
  int height;
  Kind kind;
  GifLayout layout;
  int expected_height;  // the screen mode chosen
};

IndexedPicture Picture(const ForeignFile& file) {
  switch (file.kind) {
    case Kind::kOneColour:
      return testing::OneColourPicture(file.width, file.height, 9);
    case Kind::kWaterfall:
      return testing::WaterfallPicture(file.width, file.height, 7);
    case Kind::kRandom:
      break;
  }
  // The generator gets the layout's own bit count, so that the pixel values fit the colours the
  // file is encoded with.
  return testing::RandomPicture(file.width, file.height, file.layout.bits, 11);
}

class ForeignFileTest : public ::testing::TestWithParam<ForeignFile> {};

// Files of another encoder show exactly what giflib decodes from them, in the colours' low four bits.
TEST_P(ForeignFileTest, ScreenEqualsGiflibsDecoding) {
  const ForeignFile& param = GetParam();
  const std::vector<uint8_t> file = EncodeWithGiflib(Picture(param), param.layout);
  const IndexedPicture reference = testing::DecodeWithGiflib(file);
  // ExpectedScreen uses the reference's width as its row stride, so a wrong width ends the case
  // here.
  ASSERT_EQ(reference.width, param.width);

  DecoderRig rig;
  EXPECT_TRUE(rig.Decode(file));
  EXPECT_TRUE(rig.decoder.PictureFileOpened);
  // Comes before the pixels because the expected screen is built for this height; at another
  // height FirstDifference would report only two sizes.
  ASSERT_EQ(rig.ScreenHeight(), param.expected_height);
  EXPECT_EQ(FirstDifference(rig.shown, ExpectedScreen(reference, param.expected_height)), "");
}

// The flags are set by position, so reordering the members of GifLayout would change these layouts
// without a compile error.
constexpr GifLayout kTalvenLike{4, false, false, false};
constexpr GifLayout kInterlaced{4, true, true, false};
constexpr GifLayout kLocalOnly{4, false, false, true};
constexpr GifLayout kBothTables{4, false, true, true};

// Heights 350 and 351 lie on either side of the mode change, and 600 still selects 480, losing its
// last 120 rows. An 8-bit colour such as 200 is expected as 200 & 15 = 8. The image offset of 30,
// 40 must not move the picture, since ExpectedScreen starts at the top left corner.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ForeignFileTest,
    ::testing::Values(ForeignFile{"talven_like_350", 640, 350, Kind::kWaterfall, kTalvenLike, 350},
                      ForeignFile{"talven_like_351", 640, 351, Kind::kWaterfall, kTalvenLike, 480},
                      ForeignFile{"talven_like_480", 640, 480, Kind::kWaterfall, kTalvenLike, 480},
                      ForeignFile{"one_colour_480", 640, 480, Kind::kOneColour, kTalvenLike, 480},
                      ForeignFile{"random_350", 640, 350, Kind::kRandom, kTalvenLike, 350},
                      // Far more than the 127000 bytes the two buffers hold.
                      ForeignFile{"random_480", 640, 480, Kind::kRandom, kTalvenLike, 480},
                      ForeignFile{"interlaced", 640, 350, Kind::kWaterfall, kInterlaced, 350},
                      ForeignFile{"interlaced_odd", 101, 13, Kind::kRandom, kInterlaced, 350},
                      ForeignFile{"interlaced_tiny", 5, 3, Kind::kRandom, kInterlaced, 350},
                      ForeignFile{"local_table_only", 320, 200, Kind::kRandom, kLocalOnly, 350},
                      ForeignFile{"both_tables", 320, 200, Kind::kRandom, kBothTables, 350},
                      ForeignFile{"bits_1", 200, 100, Kind::kRandom, GifLayout{1}, 350},
                      ForeignFile{"bits_2", 200, 100, Kind::kRandom, GifLayout{2}, 350},
                      ForeignFile{"bits_8", 640, 480, Kind::kRandom, GifLayout{8}, 480},
                      ForeignFile{"bits_8_interlaced", 300, 200, Kind::kRandom, GifLayout{8, true}, 350},
                      // Rows wrap at the image width; the screen cuts them at its right edge.
                      ForeignFile{"wider_than_screen", 1000, 300, Kind::kRandom, kTalvenLike, 350},
                      ForeignFile{"taller_than_screen", 200, 600, Kind::kRandom, kTalvenLike, 480},
                      ForeignFile{"image_offset", 100, 50, Kind::kRandom,
                                  GifLayout{4, false, true, false, 30, 40}, 350}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace talven::viewer
