/*
 * Resets the screen layout on a test machine and reads the resulting pixels straight from the
 * video pages. The layout draws through a surface opened in 640x350 and works with the analysis
 * state. After ResetScreen the tests check ticks, texts and the VU frame, or rewrite a status
 * value and look at what remains. The pixel helpers take absolute screen coordinates, so the
 * viewport that the layout leaves behind does not affect them.
 */
#include "display/screen_layout.h"

#include <gtest/gtest.h>

#include "analysis/analysis_state.h"
#include "support/silent_ring.h"
#include "support/test_machine.h"

namespace talven::display {
namespace {

// Members are constructed in declaration order and build on each other: the surface needs the test
// machine, the analysis state needs the ring, and the layout needs the surface and the analysis
// state. Keep that order when adding members.
class ScreenLayoutTest : public ::testing::Test {
 protected:
  ScreenLayoutTest()
      : surface(test.machine.Screen(), test.machine.Exit(),
                [this](std::string_view line) { test.machine.WriteLine(line); }),
        analysis(ring),
        layout(surface, analysis) {
    analysis.ComputeAnalysisParameters();
    surface.OpenGraphics();
    // Opening picks the largest mode of the display, which can be the one-page 640x480, so the
    // two-page mode is set explicitly.
    surface.SetDisplayMode(Surface::kMode640x350);
  }

  int Pixel(int page, int x, int y) {
    return test.machine.Screen().PagePixels(page)[y * platform::Video::kGraphicsWidth + x];
  }
  // Columns of a screen row span that carry the colour.
  std::vector<int> ColumnsWithColour(int page, int y, int colour) {
    std::vector<int> columns;
    for (int x = 0; x < 640; ++x)
      if (Pixel(page, x, y) == colour) columns.push_back(x);
    return columns;
  }
  bool AnyPixelIn(int page, int x1, int y1, int x2, int y2) {
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x)
        if (Pixel(page, x, y) != 0) return true;
    return false;
  }

  testing::TestMachine test;
  testing::SilentRing ring;
  Surface surface;
  analysis::AnalysisState analysis;
  ScreenLayout layout;
};

TEST_F(ScreenLayoutTest, AxisTicksFallAtTheListedColumnsOnBothPages) {
  layout.ResetScreen();
  // The 589 columns from 25 to 614 do not divide evenly by 12: eleven gaps are 49 wide and the one
  // from 270 to 320 is 50.
  const std::vector<int> ticks = {25, 74, 123, 172, 221, 270, 320, 369, 418, 467, 516, 565, 614};
  for (int page : {0, 1}) {
    for (int y = 55; y <= 59; ++y)
      EXPECT_EQ(ColumnsWithColour(page, y, 14), ticks) << "page " << page << " y " << y;
  }
  // Row 60 belongs to the waterfall: the tick's last point is clipped away.
  EXPECT_FALSE(AnyPixelIn(0, 0, 60, 639, 60));
}

TEST_F(ScreenLayoutTest, AxisLabelsStandLeftOfTheirTicks) {
  layout.ResetScreen();
  // "0.3" at (25 - 11, 45) and "1.5" at (614 - 11, 45); nothing beyond the last visible label.
  EXPECT_TRUE(AnyPixelIn(0, 14, 45, 14 + 23, 52));
  EXPECT_TRUE(AnyPixelIn(0, 603, 45, 603 + 23, 52));
  // Three characters of 8 pixels starting at 603 end at column 626, so 627 is the first column
  // that must stay empty.
  EXPECT_FALSE(AnyPixelIn(0, 627, 45, 639, 52));
}

TEST_F(ScreenLayoutTest, TopAreaTextsInTheirColours) {
  layout.ResetScreen();
  EXPECT_FALSE(ColumnsWithColour(0, 3, 11).empty());  // title row
  const std::vector<int> title = ColumnsWithColour(0, 3, 11);
  EXPECT_GE(title.front(), 225);
  EXPECT_LT(title.back(), 225 + 10 * 8);
  EXPECT_TRUE(AnyPixelIn(0, 150, 12, 150 + 36 * 8, 19));
  EXPECT_TRUE(AnyPixelIn(0, 0, 35, 23, 42));        // "KHz"
  EXPECT_TRUE(AnyPixelIn(0, 490, 0, 490 + 71, 7));  // "Max Freq="
  EXPECT_TRUE(AnyPixelIn(0, 490, 10, 490 + 71, 17));
  // Nothing in the waterfall after a reset.
  EXPECT_FALSE(AnyPixelIn(0, 0, 60, 639, 349));
  EXPECT_FALSE(AnyPixelIn(1, 0, 60, 639, 349));
}

TEST_F(ScreenLayoutTest, ResetLeavesPageZeroTheTopViewportAndYellow) {
  layout.ResetScreen();
  EXPECT_EQ(test.machine.Screen().VisiblePage(), 0);
  EXPECT_EQ(surface.DrawColour(), 14);
  // Last column of the last row in the top viewport; together with the pixel below it, this pins
  // down the lower edge.
  surface.SetPixel(639, 59, 9);
  surface.SetPixel(639, 60, 9);  // outside the top viewport: clipped
  EXPECT_EQ(Pixel(0, 639, 59), 9);
  EXPECT_EQ(Pixel(0, 639, 60), 0);
  EXPECT_EQ(Pixel(1, 639, 59), 0);
}

TEST_F(ScreenLayoutTest, HiResResetDrawsPageZeroOnly) {
  layout.SetHiResMode(true);
  surface.SetDisplayMode(Surface::kMode640x480);
  layout.ResetScreen();
  EXPECT_EQ(test.machine.Screen().PageCount(), 1);
  EXPECT_TRUE(AnyPixelIn(0, 225, 0, 305, 7));
  EXPECT_EQ(surface.GetDisplayMode(), Surface::kMode640x480);
}

TEST_F(ScreenLayoutTest, MaxFreqBoxIsClearedBeforeEachWrite) {
  layout.ResetScreen();
  layout.SetWaterfallViewport();
  surface.SetDrawColour(14);
  layout.ShowMaxFreq("1000");
  EXPECT_TRUE(AnyPixelIn(0, 570, 0, 601, 7));
  EXPECT_FALSE(AnyPixelIn(0, 602, 0, 639, 8));
  // Eight characters reach column 633. The single one written next covers 570 to 577, so leftovers
  // of the longer text would show from 578 on.
  layout.ShowMaxFreq("12345678");
  layout.ShowMaxFreq("8");
  EXPECT_FALSE(AnyPixelIn(0, 578, 0, 639, 8));
}

TEST_F(ScreenLayoutTest, StatusRewritesKeepTheCallersPointAndViewport) {
  layout.ResetScreen();
  layout.SetWaterfallViewport();
  surface.SetCurrentPoint(17, 23);
  layout.ShowCpuTime("42");
  layout.ShowGain();
  layout.ShowMaxFreq("");
  EXPECT_EQ(surface.CurrentX(), 17);
  EXPECT_EQ(surface.CurrentY(), 23);
  EXPECT_EQ(surface.DrawColour(), 14);
  // Drawing at (0, 0) now lands on screen row 60, the waterfall's first row.
  surface.SetPixel(0, 0, 9);
  EXPECT_EQ(Pixel(0, 0, 60), 9);
  EXPECT_TRUE(AnyPixelIn(0, 570, 10, 605, 18));        // "42%"
  EXPECT_FALSE(ColumnsWithColour(0, 38, 11).empty());  // gain "150" in colour 11
}

// The frame has two parts, starting at columns 0 and 53, with horizontal edges on rows 0 and 8.
// The second part's lower gaps are at 65, 78 and 91, but its upper gaps lie one column further
// right, at 66, 79 and 92.
TEST_F(ScreenLayoutTest, VuFrameHasItsGapsAndLabels) {
  layout.ResetScreen();
  for (int x : {0, 1, 11, 13, 24, 26, 51}) EXPECT_EQ(Pixel(0, x, 0), 15) << x;
  for (int x : {12, 25, 38}) {
    EXPECT_EQ(Pixel(0, x, 0), 0) << x;
    EXPECT_EQ(Pixel(0, x, 8), 0) << x;
    EXPECT_EQ(Pixel(0, 53 + x, 8), 0) << x;
    EXPECT_EQ(Pixel(0, 53 + x + 1, 0), 0) << x;
  }
  EXPECT_EQ(Pixel(0, 53 + 12, 0), 15);
  EXPECT_TRUE(AnyPixelIn(0, 22, 10, 29, 17));         // "-"
  EXPECT_TRUE(AnyPixelIn(0, 75, 10, 82, 17));         // "+"
  EXPECT_FALSE(ColumnsWithColour(0, 15, 7).empty());  // "Lvl"
}

TEST_F(ScreenLayoutTest, VuMeterOffLeavesItsCornerEmpty) {
  // This has to come before the reset, because the reset draws the frame.
  layout.SetVuMeterOn(false);
  layout.ResetScreen();
  EXPECT_FALSE(AnyPixelIn(0, 0, 0, 105, 28));
}

}  // namespace
}  // namespace talven::display
