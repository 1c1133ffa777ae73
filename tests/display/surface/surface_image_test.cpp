/*
 * Checks copying of screen rectangles into byte buffers and back. ImageBufferSize gives the buffer
 * length, ReadImage fills the buffer from the draw page, and WriteImage combines it with the
 * screen using a write mode. The tests paint a known pattern or a solid box, read it, write it
 * elsewhere and compare pixels. They also cover the limits: images partly off the screen, buffers
 * too short for their contents and unknown write modes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "display/surface/surface.h"
#include "surface_fixture.h"

namespace talven::display::testing {
namespace {

struct SizeCase {
  Box rect;
  size_t bytes;
};

// The size is 6 bytes plus rows * 4 planes * bytes per plane row, with the width rounded up to
// whole bytes. For 640x28 that is 6 + 28 * 4 * 80 = 8966. A result above 65535 is reported as 0.
TEST(ImageBufferSize, FollowsTheFormulaUpTo65535) {
  const SizeCase cases[] = {
      {{0, 0, 639, 9}, 6 + 10 * 4 * 80},     // a band of ten rows: 3206
      {{0, 0, 639, 27}, 8966},               // the 28-row band
      {{0, 0, 15, 15}, 6 + 16 * 4 * 2},      // the pointer's 16x16 box: 134
      {{0, 0, 0, 0}, 6 + 4},                 // one pixel
      {{0, 0, 8, 0}, 6 + 4 * 2},             // nine columns need two bytes a plane
      {{5, 9, 0, 0}, 6 + 10 * 4 * 1},        // corners in any order
      {{0, 0, 639, 1}, 6 + 2 * 4 * 80},      // the progress marker's row pair: 646
      {{0, 0, 639, 203}, 6 + 204 * 4 * 80},  // 65286, still fits
      {{0, 0, 639, 204}, 0},                 // 65606 is above 65535
      {{0, 0, 639, 349}, 0},                 // a whole page
  };
  for (const SizeCase& c : cases) {
    EXPECT_EQ(Surface::ImageBufferSize(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom), c.bytes)
        << c.rect.right << "x" << c.rect.bottom;
  }
}

class SurfaceImageTest : public SurfaceTest {
 protected:
  // A pattern that uses all sixteen colours and differs per row and column.
  static int PatternColour(int x, int y) { return (x * 7 + y * 3 + x / 5) & 15; }
  // Paints with Poke, so the expected pixels do not depend on the drawing calls under test.
  void PaintPattern(int page) {
    for (int y = 0; y < video.Height(); ++y) {
      for (int x = 0; x < 640; ++x) Poke(x, y, PatternColour(x, y), page);
    }
  }
  std::vector<uint8_t> Read(int x1, int y1, int x2, int y2) {
    // Above the size limit the computed length is 0 and the buffer stays empty.
    std::vector<uint8_t> buffer(Surface::ImageBufferSize(x1, y1, x2, y2));
    surface.ReadImage(x1, y1, x2, y2, buffer);
    return buffer;
  }
  // A small image of one colour, built by drawing and reading back.
  std::vector<uint8_t> SolidImage(int width, int height, int colour) {
    // The box stays on the draw page at the window origin and the fill setting changes, so tests
    // that inspect the whole page clear it before writing the image.
    surface.SetFill(Surface::kFillSolid, colour);
    surface.FillBox(0, 0, width - 1, height - 1);
    return Read(0, 0, width - 1, height - 1);
  }
};

TEST_F(SurfaceImageTest, TheHeaderHoldsWidthAndHeightLessOne) {
  Open();
  const std::vector<uint8_t> image = Read(0, 0, 639, 9);
  ASSERT_EQ(image.size(), 3206u);
  // Both values are 16-bit with the low byte first: 639 is stored as 127 and 2.
  EXPECT_EQ(image[0], 639 & 0xFF);
  EXPECT_EQ(image[1], 639 >> 8);
  EXPECT_EQ(image[2], 9);
  EXPECT_EQ(image[3], 0);
}

struct RoundTripCase {
  int mode;
  int page;
  int source_top;
  int target_top;
};

// The band copy of the waterfall paging: read a 640x10 band, write it elsewhere, every pixel survives.
TEST_F(SurfaceImageTest, ABandRoundTripsInEveryConfiguration) {
  // Both pages of mode 1 and the single page of mode 2. Source rows 410 to 419 exist only in the
  // 480-row mode.
  const RoundTripCase cases[] = {{1, 0, 280, 60}, {1, 1, 280, 60}, {2, 0, 410, 60}};
  for (const RoundTripCase& c : cases) {
    Open(c.mode);
    PaintPattern(c.page);
    surface.SetDrawPage(c.page);
    const std::vector<uint8_t> band = Read(0, c.source_top, 639, c.source_top + 9);
    // Blanks the target first, so that pixels already there cannot pass for copied ones.
    surface.SetFill(Surface::kFillEmpty, 0);
    surface.FillBox(0, c.target_top, 639, c.target_top + 9);
    surface.WriteImage(0, c.target_top, band, Surface::kImageCopy);
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 640; ++x) {
        ASSERT_EQ(Pixel(x, c.target_top + y, c.page), PatternColour(x, c.source_top + y))
            << "mode " << c.mode << " page " << c.page << " at " << x << "," << y;
      }
    }
    if (c.mode == 1) {
      EXPECT_EQ(CountNonZero(1 - c.page), 0);
    }
  }
}

TEST_F(SurfaceImageTest, OddSizedImagesRoundTripBetweenPages) {
  Open();
  PaintPattern(0);
  const std::vector<uint8_t> image = Read(13, 7, 35, 11);  // 23 columns: a partly used last byte
  surface.SetDrawPage(1);
  surface.WriteImage(100, 200, image, Surface::kImageCopy);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 23; ++x) EXPECT_EQ(Pixel(100 + x, 200 + y, 1), PatternColour(13 + x, 7 + y));
  }
  // An upper bound, not an exact count, because the pattern contains pixels of colour 0.
  EXPECT_LE(CountNonZero(1), 23 * 5);
  // Three bytes per plane hold 24 columns but the image has 23, so the spare bit must not reach
  // the screen at column 123.
  EXPECT_EQ(Pixel(123, 200, 1), 0);
}

struct CombineCase {
  int mode;
  int screen;
  int image;
  int result;
};

// The modes work on the colour bits: 1010 xor 0110 gives 1100, while NOT writes the inverted
// image, 1001, whatever the screen held. With AND, image colour 0 blanks the screen and 15 leaves
// it as it was.
TEST_F(SurfaceImageTest, WriteModesCombineImageAndScreen) {
  const CombineCase cases[] = {
      {Surface::kImageCopy, 0b1010, 0b0110, 0b0110},
      {Surface::kImageXor, 0b1010, 0b0110, 0b1100},
      {Surface::kImageOr, 0b1010, 0b0110, 0b1110},
      {Surface::kImageAnd, 0b1010, 0b0110, 0b0010},
      {Surface::kImageNot, 0b1010, 0b0110, 0b1001},
      {Surface::kImageAnd, 7, 0, 0},
      {Surface::kImageAnd, 7, 15, 7},
      {Surface::kImageOr, 7, 15, 15},
  };
  for (const CombineCase& c : cases) {
    Open();
    // Built at the top left corner, away from the target at (50, 50).
    const std::vector<uint8_t> image = SolidImage(3, 2, c.image);
    surface.SetFill(Surface::kFillSolid, c.screen);
    surface.FillBox(50, 50, 52, 51);
    surface.WriteImage(50, 50, image, c.mode);
    for (int y = 50; y <= 51; ++y) {
      for (int x = 50; x <= 52; ++x) EXPECT_EQ(Pixel(x, y), c.result) << "mode " << c.mode;
    }
    // The image is 3 columns wide in an 8-bit unit. With NOT, the unused zero bits would turn into
    // colour 15 here if they were written.
    EXPECT_EQ(Pixel(53, 50), 0);
  }
}

TEST_F(SurfaceImageTest, WriteImageIsRelativeToTheWindowButNotClippedByIt) {
  Open();
  const std::vector<uint8_t> image = SolidImage(16, 16, 9);
  surface.ClearScreen();
  surface.SetDrawingWindow(0, 60, 639, 349, true);
  // Row -10 in a window starting at row 60 is screen row 50, so the image covers rows 50 to 65.
  surface.WriteImage(620, -10, image, Surface::kImageCopy);  // reaches above the window, not the screen
  EXPECT_EQ(Extent(), (Box{620, 50, 635, 65}));
}

struct OnScreenCase {
  int x, y;
  Box drawn;  // {0, 0, -1, -1}: nothing
};

// A 16-pixel image at column 624 ends at 639 and is drawn; at 625 it would need column 640 and is
// dropped whole. Height is treated differently: from row 340, the ten rows down to 349 are drawn
// and the other six are cut.
TEST_F(SurfaceImageTest, OnlyImagesWithTheirTopRowAndFullWidthOnTheScreenAreDrawn) {
  const Box nothing{0, 0, -1, -1};
  const OnScreenCase cases[] = {
      {0, 0, {0, 0, 15, 15}},
      {624, 334, {624, 334, 639, 349}},
      {625, 10, nothing},
      {-1, 10, nothing},  // the width must fit
      {10, -1, nothing},
      {10, 350, nothing},             // the top row must be on the screen
      {10, 340, {10, 340, 25, 349}},  // rows below the bottom are dropped
      {10, 349, {10, 349, 25, 349}},
  };
  for (const OnScreenCase& c : cases) {
    Open();
    const std::vector<uint8_t> image = SolidImage(16, 16, 5);
    // Removes the box SolidImage drew, which would otherwise count towards the extent.
    surface.ClearScreen();
    surface.WriteImage(c.x, c.y, image, Surface::kImageCopy);
    EXPECT_EQ(Extent(), c.drawn) << c.x << "," << c.y;
  }
}

TEST_F(SurfaceImageTest, ReadImageOffTheScreenReadsZero) {
  Open();
  PaintPattern(0);
  // Four columns and rows lie off the screen, so image position (4, 4) holds screen pixel (0, 0).
  const std::vector<uint8_t> image = Read(-4, -4, 3, 3);
  surface.SetDrawPage(1);
  surface.WriteImage(0, 0, image, Surface::kImageCopy);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(Pixel(x, y, 1), (x >= 4 && y >= 4) ? PatternColour(x - 4, y - 4) : 0) << x << "," << y;
    }
  }
}

TEST_F(SurfaceImageTest, ShortBuffersAreRefusedNotOverrun) {
  Open();
  PaintPattern(0);
  // The band needs 3206 bytes. The filler value reveals even a partial write into the 20 supplied.
  std::vector<uint8_t> small(20, 0xAB);
  surface.ReadImage(0, 0, 639, 9, small);
  EXPECT_LT(surface.GraphicsStatus(), 0);
  EXPECT_EQ(small, std::vector<uint8_t>(20, 0xAB));

  std::vector<uint8_t> whole_page(Surface::ImageBufferSize(0, 0, 639, 349));  // 0: above the limit
  surface.ReadImage(0, 0, 639, 349, whole_page);
  EXPECT_TRUE(whole_page.empty());

  const std::vector<uint8_t> truncated = {15, 0, 15, 0, 0xFF};  // claims 16x16 but holds one byte
  surface.SetDrawPage(1);
  surface.WriteImage(0, 0, truncated, Surface::kImageCopy);
  EXPECT_EQ(CountNonZero(1), 0);
  // Two bytes do not even hold the width and height, which take four.
  surface.WriteImage(0, 0, std::vector<uint8_t>{0, 0}, Surface::kImageCopy);
  EXPECT_EQ(CountNonZero(1), 0);
}

TEST_F(SurfaceImageTest, AnUnknownWriteModeDrawsNothing) {
  Open();
  const std::vector<uint8_t> image = SolidImage(4, 4, 3);
  // Without this, the box left by SolidImage would make the count non-zero.
  surface.ClearScreen();
  surface.WriteImage(0, 0, image, 5);
  EXPECT_EQ(CountNonZero(), 0);
}

}  // namespace
}  // namespace talven::display::testing
