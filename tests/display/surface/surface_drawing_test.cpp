/*
 * Checks how the surface turns window-relative drawing calls into pixels: single pixels, lines,
 * rectangles, filled boxes and clearing. A test opens the surface, sets a window and colours,
 * draws, and then inspects the page through the fixture's helpers, which use absolute screen
 * coordinates. Pixel counts and the smallest enclosing box show that nothing was drawn elsewhere.
 * Calling Open again inside a test gives blank pages and default drawing state, so later counts
 * start from zero.
 */
#include <gtest/gtest.h>

#include "display/surface/surface.h"
#include "surface_fixture.h"

namespace talven::display::testing {
namespace {

TEST_F(SurfaceTest, CoordinatesAreRelativeToTheWindow) {
  Open();
  surface.SetDrawingWindow(100, 60, 639, 349, true);
  EXPECT_EQ(surface.CurrentX(), 0);
  EXPECT_EQ(surface.CurrentY(), 0);
  surface.SetPixel(0, 0, 3);
  surface.SetPixel(5, 7, 4);
  EXPECT_EQ(Pixel(100, 60), 3);
  EXPECT_EQ(Pixel(105, 67), 4);
  EXPECT_EQ(surface.ReadPixel(5, 7), 4);
  EXPECT_EQ(CountNonZero(), 2);
}

// The colour is masked with 15: 0x13 becomes 3, and 30 becomes 14.
TEST_F(SurfaceTest, ColoursKeepTheirLowFourBits) {
  Open();
  surface.SetPixel(0, 0, -1);  // all bits set: the highest colour
  surface.SetPixel(1, 0, 0x13);
  EXPECT_EQ(Pixel(0, 0), 15);
  EXPECT_EQ(Pixel(1, 0), 3);
  surface.SetDrawColour(30);
  EXPECT_EQ(surface.DrawColour(), 14);
}

// One SetPixel call and its expected outcome. The screen position is the window origin (50, 40)
// plus (x, y), and it is compared only when the pixel should be drawn.
struct PixelClipCase {
  bool clip;
  int x, y;
  bool drawn;  // inside the screen and, with clipping, inside the window
  int screen_x, screen_y;
};

TEST_F(SurfaceTest, PixelsAreClippedAtTheWindowOrTheScreen) {
  // The window is 21 columns by 11 rows, so (20, 10) is its last pixel and 21 or 11 is just
  // outside. Without clipping the screen is the limit: (589, 309) lands on (639, 349), the last
  // pixel, while 590 would land on column 640.
  const PixelClipCase cases[] = {
      {true, 0, 0, true, 50, 40},        {true, 20, 10, true, 70, 50},    {true, 21, 5, false, 71, 45},
      {true, 5, 11, false, 55, 51},      {true, -1, 5, false, 49, 45},    {true, 5, -1, false, 55, 39},
      {false, 21, 5, true, 71, 45},      {false, -1, -1, true, 49, 39},   {false, -51, 0, false, -1, 40},
      {false, 589, 309, true, 639, 349}, {false, 590, 0, false, 640, 40}, {false, 0, 310, false, 50, 350},
  };
  for (const PixelClipCase& c : cases) {
    Open();
    surface.SetDrawingWindow(50, 40, 70, 50, c.clip);
    surface.SetPixel(c.x, c.y, 9);
    if (c.drawn) {
      EXPECT_EQ(Pixel(c.screen_x, c.screen_y), 9) << c.clip << " " << c.x << "," << c.y;
      EXPECT_EQ(CountNonZero(), 1);
    } else {
      EXPECT_EQ(CountNonZero(), 0) << c.clip << " " << c.x << "," << c.y;
    }
  }
}

TEST_F(SurfaceTest, ReadPixelOffTheScreenIsZero) {
  Open();
  surface.ClearScreen();
  Poke(0, 0, 6);
  EXPECT_EQ(surface.ReadPixel(0, 0), 6);
  EXPECT_EQ(surface.ReadPixel(-1, 0), 0);
  EXPECT_EQ(surface.ReadPixel(640, 0), 0);
  EXPECT_EQ(surface.ReadPixel(0, 350), 0);
}

TEST_F(SurfaceTest, AnInvalidWindowIsRefused) {
  Open();
  surface.SetDrawingWindow(10, 10, 20, 20, true);
  // In turn: left below 0, right past 639, bottom past 349, and left greater than right.
  for (const Box& bad : {Box{-1, 0, 10, 10}, Box{0, 0, 640, 10}, Box{0, 0, 10, 350}, Box{20, 0, 10, 10}}) {
    surface.SetDrawingWindow(bad.left, bad.top, bad.right, bad.bottom, true);
    EXPECT_LT(surface.GraphicsStatus(), 0);
  }
  // The refused windows left the earlier one in force, so (0, 0) still maps to (10, 10).
  surface.SetPixel(0, 0, 1);
  EXPECT_EQ(Pixel(10, 10), 1);
}

TEST_F(SurfaceTest, HorizontalAndVerticalLinesIncludeBothEnds) {
  Open();
  surface.SetDrawColour(14);
  surface.DrawLine(10, 55, 10, 60);
  surface.DrawLine(30, 5, 20, 5);
  EXPECT_EQ(Extent(), (Box{10, 5, 30, 60}));
  // Rows 55 to 60 give 6 pixels and columns 20 to 30 give 11; the second line runs right to left.
  EXPECT_EQ(CountNonZero(), 6 + 11);
  EXPECT_EQ(Pixel(10, 55), 14);
  EXPECT_EQ(Pixel(10, 60), 14);
  EXPECT_EQ(Pixel(20, 5), 14);
}

TEST_F(SurfaceTest, ASlopedLineStepsOncePerColumnAndMatchesItsReverse) {
  Open();
  // At x = 4 the exact height is 4 * 3 / 8 = 1.5, halfway between two rows. A line routine that
  // breaks such ties by drawing direction would fail the comparison with the reversed line below.
  surface.DrawLine(0, 0, 8, 3);
  EXPECT_EQ(CountNonZero(), 9);
  for (int x = 0; x <= 8; ++x) {
    int in_column = 0;
    for (int y = 0; y <= 3; ++y) in_column += Pixel(x, y) != 0;
    EXPECT_EQ(in_column, 1) << x;
  }
  EXPECT_EQ(Pixel(0, 0), 15);
  EXPECT_EQ(Pixel(8, 3), 15);

  std::vector<int> forward(9);
  // Records the row of the lit pixel per column, which is unambiguous because the loop above found
  // exactly one in each.
  for (int x = 0; x <= 8; ++x) forward[x] = Pixel(x, 0) ? 0 : Pixel(x, 1) ? 1 : Pixel(x, 2) ? 2 : 3;
  Open();
  surface.DrawLine(8, 3, 0, 0);
  for (int x = 0; x <= 8; ++x) EXPECT_NE(Pixel(x, forward[x]), 0) << x;

  Open();
  surface.DrawLine(2, 0, 0, 9);  // steep: one pixel per row
  EXPECT_EQ(CountNonZero(), 10);
  EXPECT_EQ(Pixel(2, 0), 15);
  EXPECT_EQ(Pixel(0, 9), 15);
}

TEST_F(SurfaceTest, LinesAreCutAtTheWindowWithClipping) {
  Open();
  // The axis ticks of the top area: (x, 55)-(x, 60) inside the window rows 0..59.
  surface.SetDrawingWindow(0, 0, 639, 59, true);
  surface.DrawLine(25, 55, 25, 60);
  // Column 664 is beyond the window, so this line leaves no trace in the extent.
  surface.DrawLine(664, 55, 664, 60);
  EXPECT_EQ(Extent(), (Box{25, 55, 25, 59}));

  Open();
  surface.SetDrawingWindow(100, 100, 199, 199, true);
  // With the window origin at (100, 100) this runs from column 50 to 250 on screen row 150;
  // clipping cuts it to 100 to 199.
  surface.DrawLine(-50, 50, 150, 50);
  EXPECT_EQ(Extent(), (Box{100, 150, 199, 150}));

  Open();
  surface.SetDrawingWindow(100, 100, 199, 199, false);
  surface.DrawLine(-50, 50, 150, 50);
  EXPECT_EQ(Extent(), (Box{50, 150, 250, 150}));
}

// Clipping may drop pixels but must not move the others. Restarting the line at the window edge
// with a newly rounded slope could shift some rows, so the visible half is compared with an
// unclipped copy.
TEST_F(SurfaceTest, ClippedSlopedLineKeepsTheUnclippedPixels) {
  Open();
  surface.DrawLine(0, 0, 99, 37);
  std::vector<int> full;
  for (int y = 0; y <= 37; ++y) {
    for (int x = 0; x <= 99; ++x) full.push_back(Pixel(x, y));
  }
  Open();
  surface.SetDrawingWindow(0, 0, 49, 349, true);
  surface.DrawLine(0, 0, 99, 37);
  for (int y = 0; y <= 37; ++y) {
    for (int x = 0; x <= 99; ++x) EXPECT_EQ(Pixel(x, y), x <= 49 ? full[y * 100 + x] : 0) << x << "," << y;
  }
}

TEST_F(SurfaceTest, FarAwayCoordinatesDrawNothingAndDoNotHang) {
  Open();
  // The column difference is 4000000000, more than a 32-bit int holds, and walking it pixel by
  // pixel would be slow. The part on the screen must still fill the whole row.
  surface.DrawLine(-2000000000, 5, 2000000000, 5);
  EXPECT_EQ(Extent(), (Box{0, 5, 639, 5}));
  surface.DrawLine(5000, 5000, 9000, 9000);
  EXPECT_EQ(CountNonZero(), 640);
}

TEST_F(SurfaceTest, ARectangleIsItsFourEdges) {
  Open();
  surface.SetDrawingWindow(10, 20, 300, 300, true);
  surface.SetDrawColour(15);
  surface.DrawRectangle(0, 0, 51, 8);
  EXPECT_EQ(Extent(), (Box{10, 20, 61, 28}));
  // Two edges of 52 pixels plus two of 7: the corners belong to the horizontal edges and are
  // counted once.
  EXPECT_EQ(CountNonZero(), 2 * 52 + 2 * 7);
  EXPECT_EQ(Pixel(11, 21), 0);  // hollow

  Open();
  surface.SetDrawingWindow(10, 20, 40, 25, true);
  surface.DrawRectangle(0, 0, 51, 8);  // right and bottom edges fall outside the window
  EXPECT_EQ(Extent(), (Box{10, 20, 40, 25}));
  // Of the top edge, columns 10 to 40 remain (31 pixels); of the left edge, the rows 21 to 25
  // below the corner (5 pixels).
  EXPECT_EQ(CountNonZero(), 31 + 5);
}

TEST_F(SurfaceTest, FillBoxFillsWithoutOutlineAndClips) {
  Open();
  surface.SetDrawColour(4);
  surface.SetFill(Surface::kFillSolid, 2);
  surface.FillBox(5, 6, 1, 2);  // corners in any order
  EXPECT_EQ(Extent(), (Box{1, 2, 5, 6}));
  EXPECT_EQ(CountNonZero(), 25);
  EXPECT_EQ(Pixel(1, 2), 2);

  surface.SetDrawingWindow(100, 100, 109, 109, true);
  // Clipping leaves window coordinates 0 to 5 both ways, 6 * 6 = 36 pixels, next to the 25 of the
  // first box.
  surface.FillBox(-5, -5, 5, 5);
  EXPECT_EQ(Pixel(100, 100), 2);
  EXPECT_EQ(Pixel(105, 105), 2);
  EXPECT_EQ(Pixel(99, 99), 0);
  EXPECT_EQ(CountNonZero(), 25 + 36);

  // An empty fill paints the background colour 0 and ignores the colour passed with it.
  surface.SetFill(Surface::kFillEmpty, 2);
  surface.FillBox(0, 0, 2, 2);
  EXPECT_EQ(Pixel(100, 100), 0);

  surface.SetFill(7, 2);  // only the empty and solid patterns exist
  EXPECT_LT(surface.GraphicsStatus(), 0);
}

TEST_F(SurfaceTest, ClearingTheWindowOrThePage) {
  Open();
  for (int y = 0; y < 350; ++y) {
    for (int x = 0; x < 640; ++x) Poke(x, y, 7);
  }
  surface.SetDrawingWindow(570, 0, 639, 8, false);
  surface.SetCurrentPoint(3, 3);
  surface.ClearDrawingWindow();
  EXPECT_EQ(surface.CurrentX(), 0);
  EXPECT_EQ(surface.CurrentY(), 0);
  // The window covers 70 columns by 9 rows. It is cleared exactly, although it was set without
  // clipping.
  EXPECT_EQ(CountNonZero(), 640 * 350 - 70 * 9);
  EXPECT_EQ(Pixel(569, 0), 7);
  EXPECT_EQ(Pixel(570, 8), 0);
  EXPECT_EQ(Pixel(570, 9), 7);

  surface.SetCurrentPoint(3, 3);
  surface.ClearScreen();
  EXPECT_EQ(CountNonZero(), 0);
  EXPECT_EQ(surface.CurrentX(), 0);
}

TEST_F(SurfaceTest, ClearScreenClearsOnlyTheDrawPage) {
  Open();
  Poke(1, 1, 5, 0);
  Poke(1, 1, 5, 1);
  surface.SetDrawPage(1);
  surface.ClearScreen();
  EXPECT_EQ(Pixel(1, 1, 0), 5);
  EXPECT_EQ(Pixel(1, 1, 1), 0);
}

}  // namespace
}  // namespace talven::display::testing
