#include "display/vu_meter.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "support/test_machine.h"

namespace talven::display {
namespace {

// A capture ring whose first half holds chosen bytes, the rest silence (128).
class FixedRing final : public analysis::HalfRingSource {
 public:
  FixedRing() { ring_.fill(128); }
  void Set(size_t index, uint8_t value) { ring_[index] = value; }
  const uint8_t* CaptureRing() const override { return ring_.data(); }
  uint16_t ReadyHalfOffset() const override { return 0; }

 private:
  std::array<uint8_t, 8192> ring_{};
};

// A machine with the main program's surface, layout and VU meter, in 640x350.
struct VuScreen {
  VuScreen()
      : surface(test.machine.Screen(), test.machine.Exit(), [](std::string_view) {}),
        analysis(ring),
        layout(surface, analysis),
        vu_meter(surface, layout, analysis) {
    analysis.ComputeAnalysisParameters();
    surface.OpenGraphics();
    surface.SetDisplayMode(Surface::kMode640x350);
    layout.ResetScreen();
    layout.SetWaterfallViewport();
  }
  int Pixel(int x, int y) {
    return test.machine.Screen().PagePixels(0)[y * platform::Video::kGraphicsWidth + x];
  }
  std::vector<int> Box(int x1, int y1, int x2, int y2) {
    std::vector<int> pixels;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) pixels.push_back(Pixel(x, y));
    return pixels;
  }

  testing::TestMachine test;
  FixedRing ring;
  Surface surface;
  analysis::AnalysisState analysis;
  ScreenLayout layout;
  VuMeter vu_meter;
};

// The colours a bar viewport shows, column by column: 'g' green, 'r' red, '.' black; every row of the
// bar must agree.
std::string BarColumns(VuScreen& screen, int viewport_left) {
  std::string columns;
  for (int x = 0; x < 50; ++x) {
    const int colour = screen.Pixel(viewport_left + x, 1);
    columns += colour == VuMeter::kBarColour    ? 'g'
               : colour == VuMeter::kOverColour ? 'r'
               : colour == 0                    ? '.'
                                                : '?';
    for (int y = 2; y <= 7; ++y) EXPECT_EQ(screen.Pixel(viewport_left + x, y), colour) << x << "," << y;
  }
  return columns;
}

// n copies of a colour letter.
std::string Cols(int n, char c) { return std::string(static_cast<size_t>(n), c); }

struct BarCase {
  const char* name;
  double max;
  double min;
  std::string right;  // columns 0..49 of the right viewport (54..103)
  std::string left;   // columns 0..49 of the left viewport (1..50)
  const char* max_text;
  const char* min_text;
};

TEST(VuMeter, BarsAndNumbersFollowTheLogarithmicScale) {
  const BarCase cases[] = {
      {"silence", 28, 28, Cols(35, 'g') + Cols(15, '.'), Cols(50, '.'), " 28", " 28"},
      {"29", 29, 28, Cols(36, 'g') + Cols(14, '.'), Cols(50, '.'), " 29", " 28"},
      {"30", 30, 28, Cols(35, 'g') + "r" + Cols(14, '.'), Cols(50, '.'), " 30", " 28"},
      {"-100", 28, -100, Cols(35, 'g') + Cols(15, '.'), Cols(3, '.') + Cols(12, 'r') + Cols(35, 'g'), " 28",
       "-100"},
      {"155", 155, 28, Cols(35, 'g') + Cols(15, 'r'), Cols(50, '.'), "155", " 28"},
      {"exactly 1 and -1", 1, -1, Cols(2, 'g') + Cols(48, '.'), Cols(49, '.') + "g", "  1", " -1"},
      {"between -1 and 1", 0.5, -0.5, Cols(50, '.'), Cols(50, '.'), nullptr, nullptr},
  };
  for (const BarCase& c : cases) {
    SCOPED_TRACE(c.name);
    VuScreen screen;
    screen.vu_meter.DrawVuBars(c.max, c.min);
    EXPECT_EQ(BarColumns(screen, 54), c.right);
    EXPECT_EQ(BarColumns(screen, 1), c.left);
    // The boxes' frames of the top area stay as they were.
    EXPECT_EQ(screen.Pixel(0, 4), 15);
    EXPECT_EQ(screen.Pixel(51, 4), 15);
    EXPECT_EQ(screen.Pixel(53, 4), 15);
    EXPECT_EQ(screen.Pixel(104, 4), 15);

    if (c.max_text == nullptr) continue;
    // The numbers read as the same texts written by another surface in yellow at (10, 20) and (70, 20).
    VuScreen reference;
    reference.surface.SetDrawingWindow(0, 20, 103, 28, true);
    reference.surface.ClearDrawingWindow();
    reference.surface.SetDrawColour(14);
    reference.surface.WriteTextAt(10, 0, c.min_text);
    reference.surface.WriteTextAt(70, 0, c.max_text);
    EXPECT_EQ(screen.Box(0, 20, 103, 28), reference.Box(0, 20, 103, 28));
    EXPECT_EQ(screen.surface.DrawColour(), 14);
  }
}

TEST(VuMeter, AShorterBarLeavesNoTraceOfALongerOne) {
  VuScreen screen;
  screen.vu_meter.DrawVuBars(155, -100);
  screen.vu_meter.DrawVuBars(28, 28);
  EXPECT_EQ(BarColumns(screen, 54), Cols(35, 'g') + Cols(15, '.'));
  EXPECT_EQ(BarColumns(screen, 1), Cols(50, '.'));
}

TEST(VuMeter, UpdateDrawsTheFrameExtremesAndLeavesTheWaterfallAsItWas) {
  VuScreen screen;
  screen.ring.Set(10, 0);    // -100 after the offset of 100
  screen.ring.Set(20, 255);  // 155
  screen.analysis.ConvertHalfRing();
  screen.surface.SetCurrentPoint(5, 7);
  screen.vu_meter.UpdateVuMeter();
  EXPECT_EQ(BarColumns(screen, 54), Cols(35, 'g') + Cols(15, 'r'));
  EXPECT_EQ(BarColumns(screen, 1), Cols(3, '.') + Cols(12, 'r') + Cols(35, 'g'));
  EXPECT_EQ(screen.surface.CurrentX(), 5);
  EXPECT_EQ(screen.surface.CurrentY(), 7);
  // Drawing goes on relative to the waterfall, clipped to it.
  screen.surface.SetPixel(0, 0, 9);
  screen.surface.SetPixel(0, -1, 9);
  EXPECT_EQ(screen.Pixel(0, 60), 9);
  EXPECT_NE(screen.Pixel(0, 59), 9);
}

}  // namespace
}  // namespace talven::display
