/*
 * Checks text output by reading screen pixels back and comparing them with the font's own glyph
 * bits or, for the stroked fonts, with limits on the drawn extent and the reported width. Apart
 * from the check of the font table itself, the tests open the surface, set the font, window or
 * colour they need, write a string and then inspect the page or the current point. Text positions
 * are relative to the drawing window's top left corner, while Pixel and Extent speak of the whole
 * screen, so expected positions add the window's origin.
 */
#include <gtest/gtest.h>

#include "display/surface/surface.h"
#include "display/surface/text_fonts.h"
#include "surface_fixture.h"

namespace talven::display::testing {
namespace {

class SurfaceTextTest : public SurfaceTest {
 protected:
  // The 8x8 glyph's pixels at (left, top) of the screen: colour where the font has a bit, else 0.
  void ExpectGlyph(char character, int left, int top, int colour) const {
    // The cast keeps codes above 127 from turning negative where char is signed.
    const auto glyph = Glyph8x8(static_cast<uint8_t>(character));
    for (int row = 0; row < 8; ++row) {
      for (int column = 0; column < 8; ++column) {
        // The top bit of a row byte is its leftmost pixel.
        const bool set = glyph[row] & (0x80 >> column);
        EXPECT_EQ(Pixel(left + column, top + row), set ? colour : 0)
            << character << " " << column << "," << row;
      }
    }
  }
};

TEST_F(SurfaceTextTest, TheFontHasVisibleGlyphs) {
  int bits_in_a = 0;
  for (uint8_t row : Glyph8x8('A')) bits_in_a += __builtin_popcount(row);
  // A blank font table would let the glyph comparisons pass on a black screen, so 'A' must have
  // real ink.
  EXPECT_GT(bits_in_a, 10);
  for (uint8_t row : Glyph8x8(' ')) EXPECT_EQ(row, 0);
}

TEST_F(SurfaceTextTest, AGlyphLandsWithItsTopLeftAtThePoint) {
  Open();
  surface.SetDrawColour(11);
  surface.WriteTextAt(8, 8, "A");
  ExpectGlyph('A', 8, 8, 11);
  const Box box = Extent();
  EXPECT_TRUE(box.left >= 8 && box.right <= 15 && box.top >= 8 && box.bottom <= 15);
}

TEST_F(SurfaceTextTest, TextIsGlyphPixelsOnlyOverWhatIsThere) {
  Open();
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) Poke(x, y, 4);
  }
  // The cell already holds colour 4, so text that also painted its background would show up at the
  // glyph's clear bits.
  surface.SetDrawColour(14);
  surface.WriteTextAt(0, 0, "A");
  const auto glyph = Glyph8x8('A');
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(Pixel(x, y), (glyph[y] & (0x80 >> x)) ? 14 : 4);
  }
}

TEST_F(SurfaceTextTest, WriteTextAdvancesThePointEightPixelsACharacter) {
  Open();
  // With the window at x 378, six characters leave the point at 6 * 8 = 48, and the D lands on
  // screen column 426.
  surface.SetDrawingWindow(378, 30, 639, 38, true);
  surface.SetDrawColour(15);
  surface.WriteText("Enter ");
  EXPECT_EQ(surface.CurrentX(), 48);
  EXPECT_EQ(surface.CurrentY(), 0);
  surface.WriteText("D");
  EXPECT_EQ(surface.CurrentX(), 56);
  ExpectGlyph('D', 378 + 48, 30, 15);

  surface.WriteTextAt(0, 0, "xyz");  // leaves the point alone
  EXPECT_EQ(surface.CurrentX(), 56);
  EXPECT_EQ(surface.TextWidth("Max Freq=         "), 18 * 8);
}

TEST_F(SurfaceTextTest, EveryCharacterCodeHasAGlyphCell) {
  Open();
  // The brace list makes a four-character string with the NUL as an ordinary element. Four cells
  // of 8 pixels give 32, so control codes move the point just as letters do.
  const std::string codes = {'\0', '\x08', '\x1B', '\xFF'};
  surface.WriteText(codes);
  EXPECT_EQ(surface.CurrentX(), 32);
}

TEST_F(SurfaceTextTest, ClippedTextIsCutAtTheWindowEdgePixelByPixel) {
  Open();
  surface.SetDrawingWindow(0, 0, 639, 59, true);
  surface.SetDrawColour(14);
  surface.WriteTextAt(636, 45, "1.6");  // a label that runs off the top area's right edge
  const auto one = Glyph8x8('1');
  for (int y = 0; y < 8; ++y) {
    // Only columns 636 to 639 are left on the line, so the first four columns of the 1 are
    // compared.
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(636 + x, 45 + y), (one[y] & (0x80 >> x)) ? 14 : 0);
  }

  Open();
  surface.SetDrawingWindow(100, 100, 103, 103, true);
  // Relative to the window at (100, 100) the glyph starts at (98, 97), so all four edges cut it:
  // its columns 2 to 5 and rows 3 to 6 remain.
  surface.WriteTextAt(-2, -3, "W");
  const auto w = Glyph8x8('W');
  for (int y = 96; y < 106; ++y) {
    for (int x = 96; x < 108; ++x) {
      const int gx = x - 98;
      const int gy = y - 97;
      const bool inside = x >= 100 && x <= 103 && y >= 100 && y <= 103;
      // The range tests come first so that w is not indexed, nor the mask shifted, by a value
      // outside 0 to 7.
      const bool set = gx >= 0 && gx < 8 && gy >= 0 && gy < 8 && (w[gy] & (0x80 >> gx));
      EXPECT_EQ(Pixel(x, y), inside && set ? 15 : 0) << x << "," << y;
    }
  }
}

TEST_F(SurfaceTextTest, TextWithoutClippingRunsPastTheWindowButNotTheScreen) {
  Open();
  surface.SetDrawingWindow(570, 0, 639, 8, false);
  surface.WriteTextAt(0, 0, "1234567890");  // 80 pixels in a 70-pixel window at the screen's right edge
  EXPECT_LE(Extent().right, 639);
  ExpectGlyph('1', 570, 0, 15);
  surface.SetDrawingWindow(0, 345, 639, 349, false);
  surface.WriteTextAt(0, 0, "A");  // the glyph's lower rows fall below the screen
  EXPECT_LE(Extent().bottom, 349);
}

TEST_F(SurfaceTextTest, LargerSizesOfThe8x8FontScaleEachPixel) {
  Open();
  surface.SetTextFont(Surface::kFont8x8, 0, 2);
  EXPECT_EQ(surface.TextWidth("AB"), 32);
  surface.WriteTextAt(0, 0, "A");
  const auto glyph = Glyph8x8('A');
  for (int y = 0; y < 16; ++y) {
    // At size 2 a font bit becomes a 2x2 block, so halving leads back to it: pixel (5, 3) comes
    // from column 2 of row 1.
    for (int x = 0; x < 16; ++x) EXPECT_EQ(Pixel(x, y), (glyph[y / 2] & (0x80 >> (x / 2))) ? 15 : 0);
  }
}

// A font and size with the range of cap heights allowed for them, in pixels. The test of refused
// settings uses the first two fields only.
struct StrokeCase {
  int font;
  int size;
  int min_cap_height;
  int max_cap_height;
};

TEST_F(SurfaceTextTest, StrokedFontsDrawCapitalsOfTheirSize) {
  const StrokeCase cases[] = {{Surface::kFontTriplex, 6, 30, 40}, {Surface::kFontSmall, 4, 6, 8}};
  for (const StrokeCase& c : cases) {
    Open();
    surface.SetTextFont(c.font, 0, c.size);
    ASSERT_EQ(surface.GraphicsStatus(), Surface::kStatusOk);
    surface.SetDrawColour(14);
    // H and E stand on the baseline and reach the full cap height, so the height of the extent is
    // that of a capital.
    surface.WriteTextAt(200, 174, "HEH");
    const Box box = Extent();
    const int height = box.bottom - box.top + 1;
    EXPECT_GE(height, c.min_cap_height) << c.font;
    EXPECT_LE(height, c.max_cap_height) << c.font;
    EXPECT_NEAR(box.top, 174, 1) << c.font;
    EXPECT_GE(box.left, 200) << c.font;  // after the glyph's side bearing
    // The gap allowed on the left is a quarter of the largest cap height: 40 / 4 = 10 pixels for
    // triplex, 8 / 4 = 2 for the small font.
    EXPECT_LE(box.left, 200 + c.max_cap_height / 4) << c.font;
    EXPECT_LE(box.right - 200 + 1, surface.TextWidth("HEH")) << c.font;
  }
}

TEST_F(SurfaceTextTest, StrokedTextAdvancesByItsWidthAndIsClipped) {
  Open();
  surface.SetTextFont(Surface::kFontSmall, 0, 4);
  const int width = surface.TextWidth("0905Z");  // a time label, made for a strip 31 pixels wide
  EXPECT_GT(width, 20);
  EXPECT_LE(width, 31);
  surface.SetDrawingWindow(0, 60, 639, 349, true);
  surface.WriteText("0905Z");
  EXPECT_EQ(surface.CurrentX(), width);

  Open();
  surface.SetTextFont(Surface::kFontTriplex, 0, 6);
  surface.SetDrawingWindow(0, 0, 639, 349, true);
  surface.WriteTextAt(200, 174, "Video card does not support 640x480!");
  EXPECT_LE(Extent().right, 639);
  // Without this, a surface that drew next to nothing could pass the edge check.
  EXPECT_GT(CountNonZero(), 500);

  Open();
  surface.SetTextFont(Surface::kFontTriplex, 0, 6);
  surface.SetDrawingWindow(200, 174, 215, 349, true);
  surface.WriteTextAt(0, 0, "MMMM");
  EXPECT_GE(Extent().left, 200);
  EXPECT_LE(Extent().right, 215);
}

TEST_F(SurfaceTextTest, UnknownFontsDirectionsAndSizesAreRefused) {
  Open();
  surface.SetTextFont(Surface::kFontTriplex, 0, 6);
  // The width stands for the font in force: after all the refused calls it must still be that of
  // triplex at size 6.
  const int triplex_width = surface.TextWidth("A");
  for (const StrokeCase& bad : {StrokeCase{3, 4, 0, 0}, StrokeCase{1, 0, 0, 0}, StrokeCase{1, 11, 0, 0}}) {
    surface.SetTextFont(bad.font, 0, bad.size);
    EXPECT_LT(surface.GraphicsStatus(), 0);
  }
  surface.SetTextFont(Surface::kFontSmall, 1, 4);  // vertical text is not offered
  EXPECT_LT(surface.GraphicsStatus(), 0);
  EXPECT_EQ(surface.TextWidth("A"), triplex_width);

  surface.SetTextFont(Surface::kFont8x8, 0, 1);
  EXPECT_EQ(surface.TextWidth("A"), 8);
}

}  // namespace
}  // namespace talven::display::testing
