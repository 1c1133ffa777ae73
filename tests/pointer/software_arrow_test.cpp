#include "pointer/software_arrow.h"

#include <gtest/gtest.h>

#include <optional>

#include "pointer/pointer.h"
#include "support/fake_mouse_interrupt.h"
#include "support/test_machine.h"

namespace talven::pointer {
namespace {

using pointer_testing::FakeMouseInterrupt;
constexpr int kWidth = platform::Video::kGraphicsWidth;
constexpr int kHeight = 350;

// The pointer without a mouse driver, on a 640x350 screen covered with a pattern, so that what the
// arrow leaves behind shows.
class SoftwareArrowTest : public ::testing::Test {
 protected:
  SoftwareArrowTest()
      : surface(test.machine.Screen(), test.machine.Exit(),
                [this](std::string_view line) { test.machine.WriteLine(line); }) {
    driver.vector = platform::MouseVector::kNull;
    pointer.emplace(driver, test.machine.Screen(), surface, test.machine.Exit());
    surface.OpenGraphics();
    surface.SetDisplayMode(display::Surface::kMode640x350);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) surface.SetPixel(x, y, (x / 3 + y / 5) % 14 + 1);
    pointer->PointerReset();
  }

  std::vector<uint8_t> Page(int page = 0) {
    const uint8_t* pixels = test.machine.Screen().PagePixels(page);
    return {pixels, pixels + kWidth * kHeight};
  }
  int Pixel(int x, int y) { return test.machine.Screen().PagePixels(0)[y * kWidth + x]; }
  // The colour the arrow's masks give screen pixel (x, y) of a box whose corner is (left, top).
  static std::optional<int> ArrowColour(int left, int top, int x, int y) {
    const int row = y - top;
    const int column = x - left;
    if (row < 0 || row > 15 || column < 0 || column > 15) return std::nullopt;
    const auto bit = static_cast<uint16_t>(0x8000 >> column);
    if (SoftwareArrow::ArrowShape.pointer_mask[row] & bit) return 15;
    if (!(SoftwareArrow::ArrowShape.screen_mask[row] & bit)) return 0;
    return std::nullopt;  // the screen shows through
  }
  void ShowAt(int16_t x, int16_t y) {
    pointer->SetPointerPosition(x, y);
    pointer->ShowPointer();
  }
  // Width and height recorded in an image's header.
  static std::pair<int, int> ImageSize(const std::vector<uint8_t>& image) {
    return {(image[0] | image[1] << 8) + 1, (image[2] | image[3] << 8) + 1};
  }

  testing::TestMachine test;
  display::Surface surface;
  FakeMouseInterrupt driver;
  std::optional<Pointer> pointer;
};

TEST_F(SoftwareArrowTest, ResetWithoutADriverDrawsTheArrowAtTheTopLeft) {
  EXPECT_FALSE(pointer->PointerPresent());
  EXPECT_EQ(pointer->PointerX(), 0);
  EXPECT_EQ(pointer->PointerY(), 0);
  const std::vector<uint8_t> before = Page();
  pointer->ShowPointer();
  EXPECT_EQ(pointer->Arrow().DrawX(), 1);
  EXPECT_EQ(pointer->Arrow().DrawY(), 1);
  EXPECT_EQ(Pixel(1, 1), 0);   // the outline's tip
  EXPECT_EQ(Pixel(2, 2), 15);  // the body
  EXPECT_EQ(Pixel(0, 0), before[0]);
  EXPECT_TRUE(driver.calls.empty());
}

TEST_F(SoftwareArrowTest, ArrowIsDrawnFromItsMasksInScreenCoordinates) {
  // The program draws the waterfall through a viewport that starts at row 60; the arrow still goes
  // where the pointer is, and the viewport and the current point stay as they were.
  surface.SetDrawingWindow(0, 60, 639, 349, true);
  surface.SetCurrentPoint(7, 9);
  const std::vector<uint8_t> before = Page();
  ShowAt(100, 30);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const std::optional<int> colour = ArrowColour(101, 31, x, y);
      ASSERT_EQ(Pixel(x, y), colour.value_or(before[y * kWidth + x])) << x << "," << y;
    }
  }
  const display::Surface::DrawingWindow window = surface.CurrentDrawingWindow();
  EXPECT_EQ(window.y1, 60);
  EXPECT_EQ(window.y2, 349);
  EXPECT_TRUE(window.clip);
  EXPECT_EQ(surface.CurrentX(), 7);
  EXPECT_EQ(surface.CurrentY(), 9);
  pointer->HidePointer();
  EXPECT_EQ(Page(), before);
}

TEST_F(SoftwareArrowTest, AtTheEdgesTheImagesAreClippedAndTheScreenComesBackWhole) {
  struct Case {
    int16_t x, y;
    bool rebuild;
    int image_width, image_height;
  };
  for (const Case& test_case : {
           Case{630, 100, true, 9, 16},    // box 631..646 across the right edge
           Case{100, 340, true, 16, 9},    // box rows 341..356 across the bottom
           Case{639, 349, true, 1, 1},     // the box lies off the screen: one clipped pixel
           Case{623, 100, false, 16, 16},  // box 624..639 touches the right edge: no clipping needed
           Case{622, 100, false, 16, 16},
           Case{100, 100, false, 16, 16},
       }) {
    // A fresh start for each case: no images yet, the flag clear.
    pointer.reset();
    pointer.emplace(driver, test.machine.Screen(), surface, test.machine.Exit());
    pointer->PointerReset();
    const std::vector<uint8_t> before = Page();
    ShowAt(test_case.x, test_case.y);
    EXPECT_EQ(pointer->Arrow().RebuildImages(), test_case.rebuild) << test_case.x << "," << test_case.y;
    EXPECT_EQ(ImageSize(pointer->Arrow().AndImage()),
              std::make_pair(test_case.image_width, test_case.image_height));
    EXPECT_EQ(pointer->Arrow().ImageBytes(), display::Surface::ImageBufferSize(0, 0, 15, 15));
    for (int y = test_case.y + 1; y < std::min(test_case.y + 17, kHeight); ++y)
      for (int x = test_case.x + 1; x < std::min(test_case.x + 17, kWidth); ++x)
        ASSERT_EQ(Pixel(x, y),
                  ArrowColour(test_case.x + 1, test_case.y + 1, x, y).value_or(before[y * kWidth + x]));
    pointer->HidePointer();
    EXPECT_EQ(Page(), before) << test_case.x << "," << test_case.y;
  }
}

TEST_F(SoftwareArrowTest, ImagesAreRebuiltUntilTheBoxIsStrictlyInsideAgain) {
  const std::vector<uint8_t> before = Page();
  ShowAt(630, 100);
  pointer->HidePointer();
  // Touching the edge keeps the flag that crossing it set.
  ShowAt(623, 100);
  EXPECT_TRUE(pointer->Arrow().RebuildImages());
  pointer->HidePointer();
  // Strictly inside, but the flag from the edge is still set: this draw rebuilds, whole, and clears it.
  ShowAt(300, 200);
  EXPECT_FALSE(pointer->Arrow().RebuildImages());
  EXPECT_EQ(ImageSize(pointer->Arrow().AndImage()), std::make_pair(16, 16));
  // The fast path from here on: a second show moves the arrow, erasing the old one first.
  ShowAt(310, 210);
  EXPECT_EQ(Pixel(302, 202), before[202 * kWidth + 302]);
  EXPECT_EQ(Pixel(312, 212), 15);
  pointer->HidePointer();
  EXPECT_EQ(Page(), before);
}

TEST_F(SoftwareArrowTest, NestedHidesEraseOnceAndShowDrawsAgain) {
  const std::vector<uint8_t> before = Page();
  ShowAt(200, 100);  // level 0
  const std::vector<uint8_t> shown = Page();
  pointer->ShowPointer();  // still 0: drawn again in place
  EXPECT_EQ(Page(), shown);
  pointer->HidePointer();  // -1: erased
  EXPECT_EQ(Page(), before);
  ShowAt(200, 100);        // back to 0
  pointer->HidePointer();  // -1: erased
  pointer->HidePointer();  // -2: nothing to erase
  EXPECT_EQ(pointer->ShowLevel(), -2);
  EXPECT_EQ(Page(), before);
  pointer->ShowPointer();  // -1: drawn, though the level says hidden
  EXPECT_EQ(pointer->ShowLevel(), -1);
  EXPECT_EQ(Page(), shown);
}

TEST_F(SoftwareArrowTest, ExitPutsBackWhatTheArrowCovered) {
  const std::vector<uint8_t> before = Page();
  ShowAt(200, 100);
  EXPECT_THROW(test.machine.Exit().End(0), testing::ProgramEnded);
  EXPECT_EQ(Page(), before);
}

}  // namespace
}  // namespace talven::pointer
