/*
 * Checks how the pointer module keeps position, buttons, window and show level in step with a
 * mouse driver that may be missing or may not answer. Pointer calls go to a FakeMouseInterrupt,
 * which records their registers and supplies the vector, reset status, position and buttons a test
 * has set. StartInGraphics empties that record after its own reset, so what a test finds there
 * comes from its own steps. Whether a driver is present is settled at the reset, and later calls
 * reach it or not accordingly.
 */
#include "pointer/pointer.h"

#include <gtest/gtest.h>

#include <optional>

#include "support/fake_mouse_interrupt.h"
#include "support/test_machine.h"

namespace talven::pointer {
namespace {

using platform::MouseDriver;
using platform::MouseVector;
using pointer_testing::FakeMouseInterrupt;

class PointerTest : public ::testing::Test {
 protected:
  PointerTest()
      : surface(test.machine.Screen(), test.machine.Exit(),
                [this](std::string_view line) { test.machine.WriteLine(line); }) {}

  // Opens the graphics in the given mode and builds the pointer, as the program does at start-up:
  // the module's start sees the text mode, the reset after the graphics are open sees the graphics.
  Pointer& StartInGraphics(int mode = display::Surface::kMode640x350) {
    pointer.emplace(driver, test.machine.Screen(), surface, test.machine.Exit());
    surface.OpenGraphics();
    surface.SetDisplayMode(mode);
    pointer->PointerReset();
    driver.calls.clear();
    return *pointer;
  }

  // The order matters: surface uses parts of test, and pointer, declared last, is destroyed first,
  // while the driver and surface it was given still exist.
  testing::TestMachine test;
  display::Surface surface;
  FakeMouseInterrupt driver;
  std::optional<Pointer> pointer;
};

TEST_F(PointerTest, ResetFindsTheDriverOrStandsInForIt) {
  struct Case {
    MouseVector vector;
    uint16_t reset_status;
    int mode;
    bool present;
    int16_t x, y;
    uint16_t button_count;
  };
  constexpr int k350 = display::Surface::kMode640x350;
  constexpr int k480 = display::Surface::kMode640x480;
  for (const Case& test_case : {
           // No driver: the position stays at the origin and the driver is never called.
           Case{MouseVector::kNull, 0xFFFF, k350, false, 0, 0, 0},
           Case{MouseVector::kIret, 0xFFFF, k350, false, 0, 0, 0},
           // A driver that answers: its position.
           Case{MouseVector::kHandler, 0xFFFF, k350, true, 123, 45, 2},
           // Something that does not answer 0xFFFF: the centre of the surface.
           Case{MouseVector::kHandler, 0x0000, k350, false, 319, 174, 2},
           Case{MouseVector::kHandler, 0x0000, k480, false, 319, 239, 2},
       }) {
    driver = FakeMouseInterrupt{};
    driver.vector = test_case.vector;
    driver.reset_status = test_case.reset_status;
    driver.x = 123;
    driver.y = 45;
    Pointer& started = StartInGraphics(test_case.mode);
    // StartInGraphics has already reset the pointer but emptied the call record; this second reset
    // is the one whose calls the last check of the loop looks for.
    started.PointerReset();
    EXPECT_EQ(started.PointerPresent(), test_case.present);
    // When a handler does not answer 0xFFFF, the position is the middle of the window in whole
    // numbers: 639 / 2 = 319, 349 / 2 = 174, 479 / 2 = 239.
    EXPECT_EQ(started.PointerX(), test_case.x);
    EXPECT_EQ(started.PointerY(), test_case.y);
    EXPECT_EQ(started.ButtonCount(), test_case.button_count);
    EXPECT_EQ(started.ShowLevel(), -1);
    EXPECT_EQ(driver.calls.empty(), test_case.vector != MouseVector::kHandler);
  }
}

TEST_F(PointerTest, ResetTakesTheWindowFromTheVideoMode) {
  struct Case {
    std::optional<int> graphics_mode;  // none: the text mode
    Pointer::VideoKind kind;
    int16_t right, bottom;
  };
  for (const Case& test_case : {
           // In text modes the window ends one past the last 8x8 cell.
           Case{std::nullopt, Pointer::VideoKind::kText, 640, 200},
           Case{display::Surface::kMode640x350, Pointer::VideoKind::kGraphics, 639, 349},
           Case{display::Surface::kMode640x480, Pointer::VideoKind::kGraphics, 639, 479},
       }) {
    // The text case starts in graphics too, then switches and resets again, since the window is
    // taken at the reset.
    Pointer& started = StartInGraphics(test_case.graphics_mode.value_or(display::Surface::kMode640x350));
    if (!test_case.graphics_mode) {
      test.machine.Screen().SetTextMode();
      started.PointerReset();
    }
    EXPECT_EQ(started.Kind(), test_case.kind);
    EXPECT_EQ(started.PointerWindow().Left, 0);
    EXPECT_EQ(started.PointerWindow().Top, 0);
    EXPECT_EQ(started.PointerWindow().Right, test_case.right);
    EXPECT_EQ(started.PointerWindow().Bottom, test_case.bottom);
  }
}

TEST_F(PointerTest, PollLatchesEveryChangeToAPressedState) {
  Pointer& started = StartInGraphics();
  struct Step {
    uint16_t buttons;
    bool latched;
  };
  // A press latches when the state differs from the last poll and is not zero: 0 to 1, 1 to 3, and
  // also 3 to 1, where one button goes up while the other stays down. Going to 0 does not latch.
  for (const Step& step : {Step{0, false}, Step{1, true}, Step{3, true}, Step{1, true}, Step{0, false}}) {
    driver.buttons = step.buttons;
    started.PollPointer();
    EXPECT_EQ(started.PointerButtons(), step.buttons);
    EXPECT_EQ(started.PointerPressed(), step.latched) << "buttons " << step.buttons;
    started.ConsumePress();  // the consumer takes the press
  }
  driver.buttons = 1;
  driver.x = 200;
  driver.y = 100;
  started.PollPointer();
  started.ConsumePress();
  started.PollPointer();  // held, unchanged: no new press
  EXPECT_FALSE(started.PointerPressed());
  EXPECT_EQ(started.PointerX(), 200);
  EXPECT_EQ(started.PointerY(), 100);
}

TEST_F(PointerTest, PositionIsClampedHereButHandedToTheDriverAsGiven) {
  Pointer& started = StartInGraphics();
  struct Case {
    int16_t x, y;
    int16_t stored_x, stored_y;
  };
  for (const Case& test_case : {Case{700, -5, 639, 0}, Case{-3, 400, 0, 349}, Case{320, 175, 320, 175},
                                Case{639, 349, 639, 349}, Case{640, 350, 639, 349}}) {
    driver.calls.clear();
    started.SetPointerPosition(test_case.x, test_case.y);
    EXPECT_EQ(started.PointerX(), test_case.stored_x);
    EXPECT_EQ(started.PointerY(), test_case.stored_y);
    ASSERT_EQ(driver.calls.size(), 1u);
    EXPECT_EQ(driver.calls[0].ax, MouseDriver::kSetPosition);
    // The registers are unsigned 16-bit, so -5 travels as 65531 and is cast back before the
    // comparison. The driver gets 700, -5 even though the module stores 639, 0.
    EXPECT_EQ(static_cast<int16_t>(driver.calls[0].cx), test_case.x);
    EXPECT_EQ(static_cast<int16_t>(driver.calls[0].dx), test_case.y);
  }
  // Arguments run left, top, right, bottom. The position 10, 300 is then pulled to the nearest
  // edges, 100 and 80.
  started.SetPointerWindow(100, 50, 200, 80);
  started.SetPointerPosition(10, 300);
  EXPECT_EQ(started.PointerX(), 100);
  EXPECT_EQ(started.PointerY(), 80);
}

TEST_F(PointerTest, WindowAndPageGoToTheDriverOnlyWhenThereIsOne) {
  Pointer& started = StartInGraphics();
  started.SetPointerWindow(10, 20, 300, 200);
  started.SetPointerPage(1);
  ASSERT_EQ(driver.calls.size(), 3u);
  EXPECT_EQ(driver.Functions(),
            (std::vector<uint16_t>{MouseDriver::kHorizontalLimits, MouseDriver::kVerticalLimits,
                                   MouseDriver::kDisplayPage}));
  // The window is split by axis: left and right go out in the first call, top and bottom in the
  // second, each with the lower bound in cx.
  EXPECT_EQ(driver.calls[0].cx, 10);
  EXPECT_EQ(driver.calls[0].dx, 300);
  EXPECT_EQ(driver.calls[1].cx, 20);
  EXPECT_EQ(driver.calls[1].dx, 200);
  EXPECT_EQ(driver.calls[2].bx, 1);

  // From here the handler no longer answers 0xFFFF, so the reset marks the driver as absent and
  // the four calls below stay inside the module. The window is still stored.
  driver.reset_status = 0;
  started.PointerReset();
  driver.calls.clear();
  started.SetPointerWindow(10, 20, 300, 200);
  started.SetPointerPage(1);
  started.SetPointerPosition(5, 5);
  started.PollPointer();
  EXPECT_TRUE(driver.calls.empty());
  EXPECT_EQ(started.PointerWindow().Right, 300);
}

TEST_F(PointerTest, ShowAndHideNestWithADriver) {
  Pointer& started = StartInGraphics();
  struct Step {
    bool show;
    int16_t level;
  };
  // From a reset (level -1): show, show, hide. Then from shown: hide, hide, show.
  const std::vector<Step> steps = {{true, 0},   {true, 0},   {false, -1}, {true, 0},
                                   {false, -1}, {false, -2}, {true, -1}};
  std::vector<uint16_t> expected_calls;
  for (const Step& step : steps) {
    if (step.show) {
      started.ShowPointer();
    } else {
      started.HidePointer();
    }
    expected_calls.push_back(step.show ? MouseDriver::kShow : MouseDriver::kHide);
    EXPECT_EQ(started.ShowLevel(), step.level);
    // Drawn follows the last call and not the level: the final show only raises -2 to -1, yet
    // PointerDrawn is true.
    EXPECT_EQ(started.PointerDrawn(), step.show);
  }
  // Every call reaches the driver, which keeps its own count.
  EXPECT_EQ(driver.Functions(), expected_calls);
}

TEST_F(PointerTest, ExitHidesAPointerStillShown) {
  Pointer& started = StartInGraphics();
  started.ShowPointer();
  driver.calls.clear();
  // End throws here instead of ending the process, so the record can be read afterwards. The hide
  // in it comes from the exit itself, as the earlier calls were cleared.
  EXPECT_THROW(test.machine.Exit().End(0), testing::ProgramEnded);
  EXPECT_EQ(driver.Functions(), (std::vector<uint16_t>{MouseDriver::kHide}));
}

}  // namespace
}  // namespace talven::pointer
