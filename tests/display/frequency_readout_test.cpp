/*
 * Checks the frequency and offset readouts on their own: first the text worked out from screen
 * columns, then the steps the mouse buttons cause, and last the pixels that land on the video
 * pages. A fake mouse driver supplies a column and buttons, a poll hands them to the pointer, and
 * one readout step acts on them. The results are read from the machine's page memory and compared
 * with the same text drawn separately. The drawing page, window and colour are shared by the
 * readout and the helpers, so the order of drawing and checking matters.
 */
#include "display/frequency_readout.h"

#include <gtest/gtest.h>

#include <optional>

#include "analysis/analysis_state.h"
#include "support/fake_mouse_interrupt.h"
#include "support/silent_ring.h"
#include "support/test_machine.h"

namespace talven::display {
namespace {

class FrequencyReadoutTest : public ::testing::Test {
 protected:
  FrequencyReadoutTest()
      : surface(test.machine.Screen(), test.machine.Exit(),
                [this](std::string_view line) { test.machine.WriteLine(line); }),
        analysis(ring),
        layout(surface, analysis),
        pointer(driver, test.machine.Screen(), surface, test.machine.Exit()),
        alerts(test.machine),
        paging(surface, layout, pointer, alerts, [] {}),
        readout(surface, layout, pointer, paging) {
    analysis.ComputeAnalysisParameters();
    surface.OpenGraphics();
    surface.SetDisplayMode(Surface::kMode640x350);
    pointer.PointerReset();
  }

  // Reads page memory directly in screen coordinates, so neither the drawing window nor the
  // current drawing page affects the result.
  int Pixel(int page, int x, int y) {
    return test.machine.Screen().PagePixels(page)[y * platform::Video::kGraphicsWidth + x];
  }
  // Both corners are included and pixels come row by row: (490, 20) to (639, 28) gives 150 x 9 =
  // 1350 values.
  std::vector<int> Box(int page, int x1, int y1, int x2, int y2) {
    std::vector<int> pixels;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) pixels.push_back(Pixel(page, x, y));
    return pixels;
  }
  // The pixels a readout line should hold: the text in light grey on black, as drawn on a spare strip
  // at the bottom of page 0, which is then cleared again.
  std::vector<int> Rendered(const std::string& text) {
    // The strip is the same 150 x 9 size as a readout line, so the two vectors compare one to one.
    // Page 0, this window and the readout colour stay selected on return; a caller that goes on
    // drawing must choose its page again.
    surface.SetDrawPage(0);
    surface.SetDrawingWindow(490, 330, 639, 338, true);
    surface.ClearDrawingWindow();
    surface.SetDrawColour(FrequencyReadout::kReadoutColour);
    surface.WriteTextAt(0, 0, text);
    std::vector<int> pixels = Box(0, 490, 330, 639, 338);
    surface.ClearDrawingWindow();
    return pixels;
  }
  std::vector<int> FrequencyLine(int page) { return Box(page, 490, 20, 639, 28); }
  std::vector<int> OffsetLine(int page) { return Box(page, 490, 30, 639, 38); }
  // Which page the surface draws on now, found by drawing one pixel of the waterfall viewport.
  int DrawingPage() {
    // Needs the waterfall viewport in place: its top is screen row 60, so row 289 in it is screen
    // row 349. The pixel is set back to 0 afterwards, which restores the screen only if it was
    // black before.
    surface.SetPixel(639, 289, 9);
    const int page = Pixel(0, 639, 349) == 9 ? 0 : 1;
    surface.SetPixel(639, 289, 0);
    return page;
  }
  // Only the column and buttons change; the driver's row stays as it was. The poll is what passes
  // them on to the pointer, so it has to come before the readout step.
  void PointAt(int16_t x, uint16_t buttons) {
    driver.x = static_cast<uint16_t>(x);
    driver.buttons = buttons;
    pointer.PollPointer();
  }

  // Members are built in this order, and the later ones take references to the earlier ones, so
  // the readout has to stay last.
  testing::TestMachine test;
  Surface surface;
  testing::SilentRing ring;
  analysis::AnalysisState analysis;
  ScreenLayout layout;
  pointer_testing::FakeMouseInterrupt driver;
  pointer::Pointer pointer;
  Alerts alerts;
  WaterfallPaging paging;
  FrequencyReadout readout;
};

// A column is worth about 2.04 Hz, starting from 249: column 320 gives 249 + 652.8, shown as 902.
TEST_F(FrequencyReadoutTest, FrequencyOfAColumn) {
  struct Case {
    int16_t column;
    std::string text;
  };
  for (const Case& test_case : {Case{0, "Freq:   249 hz"}, Case{1, "Freq:   251 hz"},
                                Case{320, "Freq:   902 hz"}, Case{639, "Freq:  1553 hz"}}) {
    EXPECT_EQ(FrequencyReadout::FrequencyText(test_case.column), test_case.text);
  }
}

// The sign is dropped, so 300 to 100 and 100 to 300 both give 200 x 2.04 = 408. Four digits use up
// the padding after the colon.
TEST_F(FrequencyReadoutTest, OffsetBetweenTwoColumnsEitherWay) {
  struct Case {
    int16_t anchor, column;
    std::string text;
  };
  for (const Case& test_case :
       {Case{300, 100, "Offset: 408 hz"}, Case{100, 300, "Offset: 408 hz"}, Case{320, 320, "Offset:   0 hz"},
        Case{0, 639, "Offset:1304 hz"}, Case{639, 638, "Offset:   2 hz"}}) {
    EXPECT_EQ(FrequencyReadout::OffsetText(test_case.anchor, test_case.column), test_case.text);
  }
}

TEST_F(FrequencyReadoutTest, ButtonsStepThroughTheStates) {
  enum class Shown { kNone, kFrequency, kOffset };
  struct Case {
    bool first_marked;
    uint16_t buttons;
    Shown shown;
    bool first_after;
  };
  for (const Case& test_case : {
           Case{false, 1, Shown::kFrequency, true},
           Case{false, 2, Shown::kNone, false},
           Case{false, 3, Shown::kNone, false},
           Case{true, 1, Shown::kFrequency, true},
           Case{true, 2, Shown::kOffset, false},
           Case{true, 3, Shown::kFrequency, true},
       }) {
    // The first mark, when there is one, from a left click at column 77; nothing held off.
    readout.Reset();
    PointAt(77, 1);
    readout.ReadoutStep();
    // Reset takes away the mark but leaves the anchor column, so both kinds of case start from
    // anchor 77.
    if (!test_case.first_marked) readout.Reset();
    ASSERT_EQ(readout.FirstMarked(), test_case.first_marked);
    ASSERT_FALSE(readout.SecondMarked());
    ASSERT_EQ(readout.FreqAnchorX(), 77);
    // The hold-off also serves below as the sign that something was shown, so what the first click
    // left in it must go.
    readout.ReadoutHoldoff() = 0;
    PointAt(300, test_case.buttons);
    readout.ReadoutStep();
    // A frequency readout moves the anchor to the new column, 300, while an offset leaves it at
    // 77.
    const Shown shown = readout.ReadoutHoldoff() == 0  ? Shown::kNone
                        : readout.FreqAnchorX() == 300 ? Shown::kFrequency
                                                       : Shown::kOffset;
    EXPECT_EQ(shown, test_case.shown) << test_case.first_marked << " " << test_case.buttons;
    EXPECT_EQ(readout.FirstMarked(), test_case.first_after);
    EXPECT_FALSE(readout.SecondMarked());
    if (test_case.shown != Shown::kNone) {
      EXPECT_EQ(readout.ReadoutHoldoff(), FrequencyReadout::kHoldoffPasses);
    }
  }
}

TEST_F(FrequencyReadoutTest, ReadoutsAreWrittenOnBothPagesAndDrawingReturnsToTheShownPage) {
  // The order matters: page 1, once shown, is not switched back, so the page 0 pass must come
  // first.
  for (const bool showing_page0 : {true, false}) {
    // Page 1 is shown after the waterfall's first page change.
    if (!showing_page0) paging.ShowPage1();
    ASSERT_EQ(paging.ShowingPage0(), showing_page0);
    surface.SetDrawPage(showing_page0 ? 0 : 1);
    layout.SetWaterfallViewport();
    PointAt(320, 1);
    readout.ReadoutStep();
    const std::vector<int> frequency = Rendered("Freq:   902 hz");
    surface.SetDrawPage(showing_page0 ? 0 : 1);
    EXPECT_EQ(FrequencyLine(0), frequency);
    EXPECT_EQ(FrequencyLine(1), frequency);

    readout.ReadoutHoldoff() = 0;
    PointAt(520, 2);
    readout.ReadoutStep();
    // Colour and window are checked before the next Rendered call, which would replace both.
    EXPECT_EQ(surface.DrawColour(), ScreenLayout::kTextColour);
    EXPECT_EQ(surface.CurrentDrawingWindow().y1, kWaterfallTop);
    const std::vector<int> offset = Rendered("Offset: 408 hz");
    surface.SetDrawPage(showing_page0 ? 0 : 1);
    for (int page : {0, 1}) {
      EXPECT_EQ(OffsetLine(page), offset) << page;
      EXPECT_EQ(FrequencyLine(page), frequency) << "the frequency line stays";
    }
    // A new frequency clears the old offset.
    readout.ReadoutHoldoff() = 0;
    PointAt(0, 1);
    readout.ReadoutStep();
    EXPECT_EQ(DrawingPage(), showing_page0 ? 0 : 1);
    for (int page : {0, 1}) EXPECT_EQ(OffsetLine(page), std::vector<int>(OffsetLine(page).size(), 0));
  }
}

TEST_F(FrequencyReadoutTest, In640x480TheReadoutEndsOnPage0) {
  surface.SetDisplayMode(Surface::kMode640x480);
  layout.SetWaterfallViewport();
  PointAt(639, 1);
  readout.ReadoutStep();
  surface.SetPixel(0, 400, 9);
  EXPECT_EQ(Pixel(0, 0, 460), 9);  // still drawing on page 0, through the waterfall viewport
  surface.SetPixel(0, 400, 0);
  EXPECT_EQ(FrequencyLine(0), Rendered("Freq:  1553 hz"));
  EXPECT_EQ(test.machine.Screen().VisiblePage(), 0);
}

}  // namespace
}  // namespace talven::display
