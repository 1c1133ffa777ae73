/*
 * Drives the emulated INT 33h mouse driver through register values, the way a program would, and
 * compares its answers with what a scripted host mouse did in between. Video supplies the screen
 * size, HostMouse the operator's movements and buttons, and the driver joins the two. Tests call
 * kReset before they look at positions, buttons or the show count, because a reset puts the driver
 * in the state they count from.
 */
#include "platform/mouse/mouse_driver.h"

#include <gtest/gtest.h>

namespace talven::platform {
namespace {

class MouseDriverTest : public ::testing::Test {
 protected:
  MouseDriverTest() { video.SetGraphicsMode(350, 2); }

  // cx and dx are ints so that a test can hand over negative coordinates: the cast keeps the low
  // 16 bits, and -5 goes in as 65531. Int33 writes its answers into the same registers, which the
  // caller gets back.
  MouseRegisters Call(uint16_t function, uint16_t bx = 0, int cx = 0, int dx = 0) {
    MouseRegisters registers{function, bx, static_cast<uint16_t>(cx), static_cast<uint16_t>(dx)};
    driver.Int33(registers);
    return registers;
  }

  // video and host must stand before driver, whose initializer takes both; members are built in
  // this order.
  Video video;
  HostMouse host;
  MouseDriver driver{host, video};
};

TEST_F(MouseDriverTest, ResetAnswersInstalledWithTwoButtonsAndHidesThePointer) {
  // Moved before the reset, so the 320, 175 below shows that the reset drops the host's old
  // position: 640 / 2 and 350 / 2.
  host.MoveTo(100, 100);
  const MouseRegisters reset = Call(MouseDriver::kReset);
  EXPECT_EQ(reset.ax, 0xFFFF);
  EXPECT_EQ(reset.bx, 2);
  EXPECT_EQ(driver.ShowCount(), -1);
  EXPECT_FALSE(host.cursor_shown);
  // Centred on the mode's screen until the operator moves the mouse.
  MouseRegisters state = Call(MouseDriver::kPositionAndButtons);
  EXPECT_EQ(state.cx, 320);
  EXPECT_EQ(state.dx, 175);
  host.MoveTo(10, 20);
  state = Call(MouseDriver::kPositionAndButtons);
  EXPECT_EQ(state.cx, 10);
  EXPECT_EQ(state.dx, 20);
}

TEST_F(MouseDriverTest, WithoutAHostMouseTheVectorIsEmptyAndCallsChangeNothing) {
  host.present = false;
  EXPECT_EQ(driver.Int33Vector(), MouseVector::kNull);
  const MouseRegisters reset = Call(MouseDriver::kReset);
  // Without a mouse the registers come back as they went in: ax still holds the function number,
  // bx the 0 passed by default.
  EXPECT_EQ(reset.ax, MouseDriver::kReset);
  EXPECT_EQ(reset.bx, 0);
  Call(MouseDriver::kShow);
  EXPECT_FALSE(host.cursor_shown);
}

TEST_F(MouseDriverTest, TheHostArrowIsShownOnlyAtCountZero) {
  Call(MouseDriver::kReset);
  struct Step {
    uint16_t function;
    int count;
  };
  // The count stops at 0, so after two shows a single hide gives -1; from -2 it then takes two
  // shows to bring the arrow back.
  for (const Step& step :
       {Step{MouseDriver::kShow, 0}, Step{MouseDriver::kShow, 0}, Step{MouseDriver::kHide, -1},
        Step{MouseDriver::kHide, -2}, Step{MouseDriver::kShow, -1}, Step{MouseDriver::kShow, 0}}) {
    Call(step.function);
    EXPECT_EQ(driver.ShowCount(), step.count);
    EXPECT_EQ(host.cursor_shown, step.count == 0);
  }
}

TEST_F(MouseDriverTest, AClickBetweenTwoReadsIsReportedOnce) {
  Call(MouseDriver::kReset);
  struct Step {
    void (*act)(HostMouse&);
    uint16_t reported;
  };
  for (const Step& step : {
           Step{[](HostMouse&) {}, 0},
           Step{[](HostMouse& mouse) { mouse.Press(1); }, 1},  // held
           Step{[](HostMouse&) {}, 1},
           Step{[](HostMouse& mouse) { mouse.Release(1); }, 0},
           // Pressed and released before the read: seen once, then gone.
           Step{[](HostMouse& mouse) {
                  mouse.Press(2);
                  mouse.Release(2);
                },
                2},
           Step{[](HostMouse&) {}, 0},
           Step{[](HostMouse& mouse) { mouse.Press(3); }, 3},
       }) {
    step.act(host);
    EXPECT_EQ(Call(MouseDriver::kPositionAndButtons).bx, step.reported);
  }
}

TEST_F(MouseDriverTest, PositionsStayInsideTheLimits) {
  Call(MouseDriver::kReset);
  Call(MouseDriver::kHorizontalLimits, 0, 600, 100);  // given the wrong way round
  Call(MouseDriver::kVerticalLimits, 0, 50, 300);
  struct Case {
    int x, y;
    uint16_t expected_x, expected_y;
  };
  for (const Case& test_case : {Case{700, -5, 600, 50}, Case{0, 400, 100, 300}, Case{320, 175, 320, 175}}) {
    host.MoveTo(test_case.x, test_case.y);
    MouseRegisters state = Call(MouseDriver::kPositionAndButtons);
    EXPECT_EQ(state.cx, test_case.expected_x);
    EXPECT_EQ(state.dx, test_case.expected_y);
    // Here -5 arrives as 65531 in dx; the expected 50 shows it is read as signed, since an
    // unsigned reading would clamp to 300.
    Call(MouseDriver::kSetPosition, 0, test_case.x, test_case.y);
    state = Call(MouseDriver::kPositionAndButtons);
    EXPECT_EQ(state.cx, test_case.expected_x);
    EXPECT_EQ(state.dx, test_case.expected_y);
  }
}

TEST_F(MouseDriverTest, SetPositionMovesTheHostArrowUntilTheOperatorMovesIt) {
  Call(MouseDriver::kReset);
  host.MoveTo(300, 300);
  Call(MouseDriver::kSetPosition, 0, 470, 20);
  EXPECT_TRUE(host.warp_pending);
  EXPECT_EQ(host.x, 470);
  EXPECT_EQ(host.y, 20);
  MouseRegisters state = Call(MouseDriver::kPositionAndButtons);
  EXPECT_EQ(state.cx, 470);
  EXPECT_EQ(state.dx, 20);
  host.MoveTo(10, 11);
  state = Call(MouseDriver::kPositionAndButtons);
  EXPECT_EQ(state.cx, 10);
  EXPECT_EQ(state.dx, 11);
}

TEST_F(MouseDriverTest, RowsFollowTheModeInForce) {
  EXPECT_EQ(MouseRows(video), 350);
  video.SetGraphicsMode(480, 1);
  EXPECT_EQ(MouseRows(video), 480);
  Call(MouseDriver::kReset);
  // 480 / 2: the reset centres on the new mode's rows.
  EXPECT_EQ(Call(MouseDriver::kPositionAndButtons).dx, 240);
  video.SetTextMode();
  EXPECT_EQ(MouseRows(video), 200);
  Call(MouseDriver::kDisplayPage, 1);
  EXPECT_EQ(driver.Page(), 1);
}

}  // namespace
}  // namespace talven::platform
