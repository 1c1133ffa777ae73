// A quit request of the host is not a keystroke: every wait of the PC ends the program on it, as a run
// that ended well, while the frame cycle's own steps (a key test in passing, the count reads' sleep) go
// on so that the frame completes. The quit signals are requests, and a second one ends at once.
#include "platform/host_link/quit_request.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <functional>

#include "host/signals/quit_signals.h"
#include "support/test_machine.h"

namespace talven::platform {
namespace {

using testing::ProgramEnded;
using testing::TestMachine;

TEST(QuitRequestTest, EveryWaitEndsTheProgramAndNoStepInPassingDoes) {
  struct Case {
    const char* step;
    std::function<void(TestMachine&)> run;
    bool ends;
  };
  const std::vector<Case> cases = {
      {"a key read", [](TestMachine& m) { m.machine.Keys().ReadKey(); }, true},
      {"a polling wait's key test", [](TestMachine& m) { m.machine.Keys().KeyPressedWhileWaiting(); }, true},
      {"a wait for the mouse", [](TestMachine& m) { m.machine.WaitForInput(); }, true},
      {"a delay", [](TestMachine& m) { m.machine.DelayMs(1000); }, true},
      {"a key test in passing", [](TestMachine& m) { m.machine.Keys().KeyPressed(); }, false},
      {"the count reads' sleep", [](TestMachine& m) { m.host.SleepUntil(m.host.Time().NowMicros() + 1000); },
       false},
      {"a key read with a key typed before the request",
       [](TestMachine& m) {
         m.machine.Keys().PushAscii('a');
         EXPECT_EQ(m.machine.Keys().ReadKey(), 'a');
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    TestMachine test;
    test.host.RequestQuit();
    try {
      c.run(test);
      EXPECT_FALSE(c.ends) << "the program went on";
    } catch (const ProgramEnded& ended) {
      EXPECT_TRUE(c.ends) << "the program ended";
      EXPECT_EQ(ended.exit_code, 0);
    }
  }
}

// The quit signals as a shell leaves them to a program it starts in the foreground (a background job
// gets SIGINT ignored, and the tests may run as one).
void DefaultQuitSignals() {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) signal(signal_number, SIG_DFL);
}

TEST(QuitRequestTest, ASignalIsARequestOfTheHostThatCatchesIt) {
  DefaultQuitSignals();
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    TestMachine test;
    CatchQuitSignals(test.host);
    EXPECT_FALSE(test.host.QuitRequested());
    raise(signal_number);
    EXPECT_TRUE(test.host.QuitRequested());
    EXPECT_THROW(test.machine.DelayMs(10), ProgramEnded);
  }
  // Gone with its host: the signal's own action is back.
  struct sigaction action {};
  sigaction(SIGTERM, nullptr, &action);
  EXPECT_EQ(action.sa_handler, SIG_DFL);
}

// nohup's SIGHUP, or SIGINT for a job started in the background: meant to leave the program running.
TEST(QuitRequestTest, ASignalIgnoredAtTheStartStaysIgnored) {
  DefaultQuitSignals();
  signal(SIGHUP, SIG_IGN);
  {
    TestMachine test;
    CatchQuitSignals(test.host);
    raise(SIGHUP);
    EXPECT_FALSE(test.host.QuitRequested());
  }
  DefaultQuitSignals();
}

TEST(QuitRequestDeathTest, ASecondSignalEndsAtOnce) {
  DefaultQuitSignals();
  EXPECT_EXIT(
      {
        QuitSignals signals;
        raise(SIGTERM);
        raise(SIGINT);
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGINT), "");
}

}  // namespace
}  // namespace talven::platform
