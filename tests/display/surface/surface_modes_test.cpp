/*
 * Checks the surface's life cycle: opening, choosing a mode, leaving for text mode and closing,
 * along with pages and the status value. OpenGraphics has to succeed before drawing; otherwise the
 * first drawing operation writes one line and ends the program, which the fixture turns into a
 * ProgramEnded exception. Refused calls behave differently: they set a negative status, leave the
 * previous settings in force and let the program continue. The next successful operation sets the
 * status back to kStatusOk.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "display/surface/surface.h"
#include "surface_fixture.h"

namespace talven::display::testing {
namespace {

TEST_F(SurfaceTest, OpenGraphicsAutodetectsTheLargestModeOfTheDisplay) {
  surface.OpenGraphics();
  EXPECT_EQ(surface.GraphicsStatus(), Surface::kStatusOk);
  EXPECT_EQ(surface.GetDisplayMode(), Surface::kMode640x480);
  EXPECT_EQ(video.CurrentMode(), platform::Video::Mode::kGraphics);
  EXPECT_EQ(video.Height(), 480);

  // Opening again repeats the detection, so a display limited to 350 rows now gets the smaller
  // mode.
  video.SetLargestGraphicsHeight(350);
  surface.OpenGraphics();
  EXPECT_EQ(surface.GraphicsStatus(), Surface::kStatusOk);
  EXPECT_EQ(surface.GetDisplayMode(), Surface::kMode640x350);
}

struct ModeCase {
  int mode;
  int height;
  int pages;
  int largest_y;
};

TEST_F(SurfaceTest, ModesHaveTheirSizeAndPages) {
  // Mode numbers are written out as 1 and 2, so the test also pins down their values.
  for (const ModeCase& c : {ModeCase{1, 350, 2, 349}, ModeCase{2, 480, 1, 479}}) {
    Open(c.mode);
    EXPECT_EQ(surface.GetDisplayMode(), c.mode);
    EXPECT_EQ(video.Height(), c.height);
    EXPECT_EQ(video.PageCount(), c.pages);
    EXPECT_EQ(surface.LargestX(), 639);
    EXPECT_EQ(surface.LargestY(), c.largest_y);
    EXPECT_EQ(surface.HighestColour(), 15);
  }
}

// Changes each setting away from its default, then sets the mode that is already in force. The
// reset must happen although the mode stays the same.
TEST_F(SurfaceTest, SettingTheModeClearsAndResetsEverything) {
  Open();
  surface.SetDrawPage(1);
  surface.SetShowPage(1);
  surface.SetDrawingWindow(100, 100, 200, 200, false);
  surface.SetDrawColour(4);
  surface.SetFill(Surface::kFillEmpty, 3);
  surface.SetTextFont(Surface::kFontTriplex, 0, 6);
  surface.SetCurrentPoint(17, 23);
  surface.SetPixel(5, 5, 9);

  surface.SetDisplayMode(Surface::kMode640x350);

  EXPECT_EQ(CountNonZero(0) + CountNonZero(1), 0);
  EXPECT_EQ(video.VisiblePage(), 0);
  EXPECT_EQ(surface.DrawColour(), 15);
  EXPECT_EQ(surface.CurrentX(), 0);
  EXPECT_EQ(surface.CurrentY(), 0);
  EXPECT_EQ(surface.TextWidth("AB"), 16);  // the 8x8 font again
  // Window is the whole screen with clipping, draw page 0, solid fill in 15.
  surface.SetPixel(639, 349, 2);
  // With the old window this pixel would have landed at column 739, and with the old draw page on
  // page 1, so one check covers both.
  EXPECT_EQ(Pixel(639, 349, 0), 2);
  surface.FillBox(0, 0, 1, 1);
  EXPECT_EQ(Pixel(0, 0), 15);
  EXPECT_EQ(Pixel(1, 1), 15);
}

TEST_F(SurfaceTest, AModeTheDisplayLacksIsRefused) {
  video.SetLargestGraphicsHeight(350);
  Open(Surface::kMode640x350);
  surface.SetPixel(3, 3, 7);
  surface.SetDisplayMode(Surface::kMode640x480);
  EXPECT_LT(surface.GraphicsStatus(), 0);
  EXPECT_EQ(surface.GetDisplayMode(), Surface::kMode640x350);
  EXPECT_EQ(video.Height(), 350);
  EXPECT_EQ(Pixel(3, 3), 7);  // nothing was cleared

  // Numbers that belong to no mode are refused in the same way as a mode the display lacks.
  for (int unknown : {0, 3, -1}) {
    surface.SetDisplayMode(unknown);
    EXPECT_LT(surface.GraphicsStatus(), 0) << unknown;
  }
}

// The status tells about the last operation: a refusal does not linger through later calls that
// succeed, and each kind of refusal gives its own value.
TEST_F(SurfaceTest, StatusDescribesTheLastOperation) {
  // Makes 640x480 a mode the display lacks, which the first and last cases rely on.
  video.SetLargestGraphicsHeight(350);
  Open(Surface::kMode640x350);
  // A call that must be refused, the status it must leave, and a call that must set the status
  // back to kStatusOk.
  struct Case {
    const char* name;
    std::function<void()> refused;
    int status;
    std::function<void()> succeeds;
  };
  const std::vector<Case> cases = {
      {"missing mode, then a pixel", [&] { surface.SetDisplayMode(Surface::kMode640x480); },
       Surface::kStatusInvalidMode, [&] { surface.SetPixel(1, 1, 2); }},
      {"bad window, then a good one", [&] { surface.SetDrawingWindow(5, 5, 2, 2, true); },
       Surface::kStatusError, [&] { surface.SetDrawingWindow(0, 0, 100, 100, true); }},
      {"bad page, then a good one", [&] { surface.SetDrawPage(7); }, Surface::kStatusError,
       [&] { surface.SetDrawPage(1); }},
      {"bad fill, then a good one", [&] { surface.SetFill(9, 3); }, Surface::kStatusError,
       [&] { surface.SetFill(Surface::kFillSolid, 3); }},
      {"bad font, then a good one", [&] { surface.SetTextFont(42, 0, 1); }, Surface::kStatusError,
       [&] { surface.SetTextFont(Surface::kFont8x8, 0, 1); }},
      {"missing mode, then the mode in force", [&] { surface.SetDisplayMode(Surface::kMode640x480); },
       Surface::kStatusInvalidMode, [&] { surface.SetDisplayMode(Surface::kMode640x350); }},
  };
  // The cases share one open surface, so each starts from whatever the one before left set. The
  // trace adds the case name to a failure message.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.refused();
    EXPECT_EQ(surface.GraphicsStatus(), c.status);
    c.succeeds();
    EXPECT_EQ(surface.GraphicsStatus(), Surface::kStatusOk);
  }
}

TEST_F(SurfaceTest, LeavingAndReturningToGraphics) {
  Open(Surface::kMode640x480);
  surface.LeaveGraphicsMode();
  EXPECT_EQ(video.CurrentMode(), platform::Video::Mode::kText);
  surface.SetPixel(1, 1, 5);  // nothing to draw on in text mode; not fatal either
  EXPECT_TRUE(lines.empty());

  // The surface still reports its graphics mode while in text mode, so passing that value back
  // returns to 640x480. The page comes back blank, without the pixel set in between.
  surface.SetDisplayMode(surface.GetDisplayMode());
  EXPECT_EQ(surface.GraphicsStatus(), Surface::kStatusOk);
  EXPECT_EQ(video.CurrentMode(), platform::Video::Mode::kGraphics);
  EXPECT_EQ(video.Height(), 480);
  EXPECT_EQ(CountNonZero(), 0);
}

// Draw page and visible page are independent: drawing goes to page 1 while page 0 is still shown.
TEST_F(SurfaceTest, PagesChooseWhereDrawingGoesAndWhatIsShown) {
  Open();
  surface.SetDrawPage(1);
  surface.SetPixel(10, 10, 12);
  EXPECT_EQ(Pixel(10, 10, 1), 12);
  EXPECT_EQ(Pixel(10, 10, 0), 0);
  EXPECT_EQ(surface.ReadPixel(10, 10), 12);
  EXPECT_EQ(video.VisiblePage(), 0);
  surface.SetShowPage(1);
  EXPECT_EQ(video.VisiblePage(), 1);

  surface.SetDrawPage(2);  // no such page
  EXPECT_LT(surface.GraphicsStatus(), 0);
  // The refused page leaves page 1 as the draw page, so this pixel lands there.
  surface.SetPixel(11, 10, 12);
  EXPECT_EQ(Pixel(11, 10, 1), 12);
}

TEST_F(SurfaceTest, DrawingMarksTheVideoChanged) {
  Open();
  const uint64_t before = video.ChangeCount();
  // Drawing has to raise the change count; the test does not fix by how much.
  surface.SetPixel(1, 1, 1);
  EXPECT_GT(video.ChangeCount(), before);
}

// Without a display, the first drawing operation ends the program with one line and exit code 1.
TEST_F(SurfaceTest, WithoutADisplayTheFirstDrawingEndsTheProgram) {
  video.SetGraphicsAvailable(false);
  // Opening without a display does not end the program by itself. It leaves a negative status, and
  // the end comes with the first drawing operation.
  surface.OpenGraphics();
  EXPECT_LT(surface.GraphicsStatus(), 0);
  EXPECT_EQ(video.CurrentMode(), platform::Video::Mode::kText);
  surface.SetDrawColour(14);  // state only: no drawing yet
  EXPECT_TRUE(lines.empty());

  bool exit_procedure_ran = false;
  // This procedure runs while the program is ending and draws once more. The check for exactly one
  // line further down shows that the second attempt adds no message.
  const platform::ExitProcedure draw_at_exit = program_exit.AddExitProcedure([&] {
    exit_procedure_ran = true;
    surface.SetPixel(0, 0, 1);  // a drawing exit procedure does not report a second time
  });
  try {
    surface.SetDisplayMode(Surface::kMode640x350);
    // Reached only if SetDisplayMode returns instead of ending the program.
    FAIL() << "the program went on";
  } catch (const ProgramEnded& ended) {
    EXPECT_EQ(ended.exit_code, 1);
  }
  EXPECT_TRUE(exit_procedure_ran);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Graphics not initialized");
}

TEST_F(SurfaceTest, EveryDrawingOperationIsFatalBeforeOpening) {
  // Covers mode, window and page changes and reading as well as drawing proper; each must end the
  // program when graphics could not be opened.
  const std::vector<std::function<void(Surface&)>> operations = {
      [](Surface& s) { s.SetDisplayMode(1); },
      [](Surface& s) { s.SetDrawingWindow(0, 0, 10, 10, true); },
      [](Surface& s) { s.ClearScreen(); },
      [](Surface& s) { s.ClearDrawingWindow(); },
      [](Surface& s) { s.SetDrawPage(0); },
      [](Surface& s) { s.SetShowPage(0); },
      [](Surface& s) { s.SetPixel(0, 0, 1); },
      [](Surface& s) { s.ReadPixel(0, 0); },
      [](Surface& s) { s.DrawLine(0, 0, 5, 5); },
      [](Surface& s) { s.DrawRectangle(0, 0, 5, 5); },
      [](Surface& s) { s.FillBox(0, 0, 5, 5); },
      [](Surface& s) { s.WriteText("x"); },
      [](Surface& s) { s.WriteTextAt(0, 0, "x"); },
      [](Surface& s) {
        // The buffer has the full 6 + 8 * 4 = 38 bytes for an 8x8 image, so a short buffer cannot
        // be what stops the call.
        std::vector<uint8_t> buffer(Surface::ImageBufferSize(0, 0, 7, 7));
        s.ReadImage(0, 0, 7, 7, buffer);
      },
      [](Surface& s) {
        std::vector<uint8_t> buffer(Surface::ImageBufferSize(0, 0, 7, 7));
        s.WriteImage(0, 0, buffer, Surface::kImageCopy);
      },
  };
  for (size_t i = 0; i < operations.size(); ++i) {
    // New objects for each operation, so the exception and the single line belong to this
    // operation and not to an earlier one.
    platform::Video fresh_video;
    ThrowingExit fresh_exit;
    int line_count = 0;
    Surface fresh(fresh_video, fresh_exit, [&](std::string_view) { ++line_count; });
    fresh_video.SetGraphicsAvailable(false);
    fresh.OpenGraphics();
    EXPECT_THROW(operations[i](fresh), ProgramEnded) << "operation " << i;
    EXPECT_EQ(line_count, 1) << "operation " << i;
  }
}

TEST_F(SurfaceTest, AfterCloseGraphicsDrawingIsFatal) {
  Open();
  surface.CloseGraphics();
  EXPECT_EQ(video.CurrentMode(), platform::Video::Mode::kText);
  // Closing is stricter than leaving graphics mode: after LeaveGraphicsMode a pixel is ignored,
  // after CloseGraphics it ends the program.
  EXPECT_THROW(surface.SetPixel(0, 0, 1), ProgramEnded);
  EXPECT_EQ(lines.size(), 1u);
}

}  // namespace
}  // namespace talven::display::testing
