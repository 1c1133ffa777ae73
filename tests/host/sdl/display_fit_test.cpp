/*
 * Checks the arithmetic between a frame and the window that shows it: the size and place of the
 * picture, the first window scale, and mouse positions both ways. The fitted rectangle links the
 * parts, as both mouse conversions work relative to it. The picture has a 4:3 shape whatever its
 * number of rows, so columns and rows are scaled by different factors.
 */
#include "host/sdl/display_fit.h"

#include <gtest/gtest.h>

#include <string>

namespace talven::platform {
namespace {

TEST(MonitorHeight, IsFourThirdsOfTheWidth) {
  // The height is three quarters of the width: 640 * 3 / 4 = 480.
  EXPECT_EQ(MonitorHeight(640), 480);
  EXPECT_EQ(MonitorHeight(720), 540);
}

struct FitCase {
  std::string name;
  int frame_width;
  int window_width;
  int window_height;
  ShownRect expected;
};

class FitFrameTable : public testing::TestWithParam<FitCase> {};

TEST_P(FitFrameTable, PlacesTheFrame) {
  const FitCase& c = GetParam();
  EXPECT_EQ(FitFrame(c.frame_width, c.window_width, c.window_height), c.expected);
}

// From the frame's own size upwards the scale is a whole number: 1920x1080 has room for 3 times
// the width but 2.25 times the height, so 2 is used and (1920 - 1280) / 2 = 320 and (1080 - 960) /
// 2 = 60 are left at the sides and above. A smaller window gives up whole scales, not the shape.
INSTANTIATE_TEST_SUITE_P(
    Windows, FitFrameTable,
    testing::Values(FitCase{"ExactWindow", 640, 640, 480, {0, 0, 640, 480}},
                    FitCase{"DoubleWindow", 640, 1280, 960, {0, 0, 1280, 960}},
                    FitCase{"FullHdKeepsWholeScaleCentred", 640, 1920, 1080, {320, 60, 1280, 960}},
                    FitCase{"SlightlyLargerWindowCentres", 640, 700, 500, {30, 10, 640, 480}},
                    FitCase{"TooNarrowWindowShrinksAtFourThirds", 640, 320, 480, {0, 120, 320, 240}},
                    FitCase{"TooLowWindowShrinksAtFourThirds", 640, 640, 240, {160, 0, 320, 240}},
                    FitCase{"TextScreenSeventyTwoColumnsWide", 720, 1440, 1080, {0, 0, 1440, 1080}},
                    FitCase{"EmptyWindow", 640, 0, 0, {0, 0, 0, 0}}),
    [](const auto& param_info) { return param_info.param.name; });

// Three times 640 is wider than this desktop, yet a scale that was asked for is not cut down.
TEST(WindowScale, RequestedScaleIsKept) { EXPECT_EQ(WindowScale(3, 640, 1024, 768), 3); }

// A requested scale of 0 leaves the choice to the function. Scale 2 is 960 rows high and needs 40
// more here: 1000 is enough, 999 drops to 1.
TEST(WindowScale, FitsTheDesktopWithRoomForTheTitleBar) {
  EXPECT_EQ(WindowScale(0, 640, 1024, 768), 1);
  EXPECT_EQ(WindowScale(0, 640, 1920, 1050), 2);
  EXPECT_EQ(WindowScale(0, 640, 1920, 1000), 2);
  EXPECT_EQ(WindowScale(0, 640, 1920, 999), 1);
  EXPECT_EQ(WindowScale(0, 640, 3840, 2160), 4);
}

TEST(WindowScale, TinyDesktopStillGetsOne) { EXPECT_EQ(WindowScale(0, 640, 320, 200), 1); }

TEST(WindowToMouse, MapsTheStretchedLowResolutionModeBackToItsRows) {
  const ShownRect shown{320, 60, 1280, 960};  // 640x350 at scale 2 on a full-HD screen
  EXPECT_EQ(WindowToMouse(shown, 320, 60, 640, 350), (MousePoint{0, 0}));
  // The last pixel of the picture must stay inside the mode: 959 * 350 / 960 is 349.6 and gives
  // row 349, not 350.
  EXPECT_EQ(WindowToMouse(shown, 320 + 1279, 60 + 959, 640, 350), (MousePoint{639, 349}));
  EXPECT_EQ(WindowToMouse(shown, 320 + 640, 60 + 480, 640, 350), (MousePoint{320, 175}));
}

TEST(WindowToMouse, PointsOutsideThePictureClampToItsEdge) {
  const ShownRect shown{30, 10, 640, 480};
  EXPECT_EQ(WindowToMouse(shown, 0, 0, 640, 480), (MousePoint{0, 0}));
  // 699 - 30 = 669 lies beyond column 639, and 499 - 10 = 489 beyond row 479, so both are held at
  // the edge.
  EXPECT_EQ(WindowToMouse(shown, 699, 499, 640, 480), (MousePoint{639, 479}));
}

// An empty rectangle has no width or height to divide by, so the answer is fixed.
TEST(WindowToMouse, EmptyPictureGivesTheOrigin) {
  EXPECT_EQ(WindowToMouse(ShownRect{}, 10, 10, 640, 480), (MousePoint{0, 0}));
}

}  // namespace
}  // namespace talven::platform

namespace talven::platform {
namespace {

// The way back must undo the rounding. With 350 rows on 480, rounding down both ways would send
// row 1 to window row 1 (1.37) and back to row 0 (0.73).
TEST(MouseToWindow, LandsWhereTheMouseMapsBackToTheSamePoint) {
  struct Case {
    int window_width, window_height, rows;
  };
  // Scale 1 and 2, letterboxed and pillarboxed windows, the three row counts of the driver.
  for (const Case& test_case : {Case{640, 480, 350}, Case{1280, 960, 350}, Case{1280, 960, 480},
                                Case{1400, 960, 200}, Case{1920, 1000, 350}, Case{700, 900, 480}}) {
    const ShownRect shown = FitFrame(640, test_case.window_width, test_case.window_height);
    for (int y = 0; y < test_case.rows; ++y) {
      // Each row is tried, as rows are stretched unevenly; for columns a step of 7 is enough of a
      // sample and keeps the loops short.
      for (int x = 0; x < 640; x += 7) {
        const MousePoint window = MouseToWindow(shown, x, y, 640, test_case.rows);
        ASSERT_EQ(WindowToMouse(shown, window.x, window.y, 640, test_case.rows), (MousePoint{x, y}))
            << test_case.window_width << "x" << test_case.window_height << " rows " << test_case.rows;
      }
    }
  }
}

}  // namespace
}  // namespace talven::platform
