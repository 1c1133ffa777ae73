// Child programs started and stopped as both the DOS layer and the grabber start and stop them: what
// a child that will not end costs, what it started going with it, and what it reads.
#include "host/process/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/scratch_directory.h"

namespace talven::host {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Whether the process is gone (or only waits to be collected by whoever adopted it).
bool Gone(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const size_t state = line.rfind(')') + 2;
  return state < line.size() && line[state] == 'Z';
}

class ChildProcessTest : public ::testing::Test {
 protected:
  ChildProcess Shell(const std::string& script, bool own_group = true, bool null_input = true) {
    int error = 0;
    std::optional<ChildProcess> child = ChildProcess::Start({.program = "/bin/sh",
                                                             .arguments = {"-c", script},
                                                             .directory = work_.Path(),
                                                             .own_group = own_group,
                                                             .null_input = null_input},
                                                            error);
    EXPECT_TRUE(child.has_value()) << error;
    return std::move(*child);
  }
  testing::ScratchDirectory work_;
};

TEST_F(ChildProcessTest, StoppingTakesTheGraceAtMostAndTakesWhatTheChildStartedWithIt) {
  struct Case {
    const char* name;
    const char* script;  // writes its own child's number to "left" when it starts one
    bool own_group;
    int signal;  // the signal that ended the child
    std::chrono::milliseconds longest;
  };
  constexpr auto kGrace = 500ms;
  const std::vector<Case> cases = {
      {"ends when asked", "sleep 30", true, SIGTERM, kGrace},
      {"ignores the request", "trap '' TERM; while :; do sleep 0.05; done", true, SIGKILL, kGrace + 400ms},
      {"leaves a child that ignores it", "(trap '' TERM; exec sleep 30) & echo $! > left; wait", true,
       SIGTERM, kGrace + 400ms},
      {"in our group, ignoring it", "trap '' TERM; while :; do sleep 0.05; done", false, SIGKILL,
       kGrace + 400ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(work_.Path() / "left");
    ChildProcess child = Shell(c.script, c.own_group);
    std::this_thread::sleep_for(100ms);  // its traps set and its own child started
    const auto before = std::chrono::steady_clock::now();
    const ChildEnd end = child.Stop(kGrace);
    EXPECT_LT(std::chrono::steady_clock::now() - before, c.longest);
    EXPECT_EQ(end.signal, c.signal);
    EXPECT_EQ(child.Poll()->signal, c.signal);  // collected once, remembered
    if (fs::exists(work_.Path() / "left")) {
      std::string left = work_.ReadFile("left");
      left.erase(left.find('\n'));
      const auto end_of_wait = std::chrono::steady_clock::now() + 1s;
      while (!Gone(left) && std::chrono::steady_clock::now() < end_of_wait) std::this_thread::sleep_for(10ms);
      EXPECT_TRUE(Gone(left)) << "what the child started still runs";
    }
  }
}

TEST_F(ChildProcessTest, LookingInNeverWaitsAndTheEndIsCollectedOnce) {
  ChildProcess child = Shell("sleep 0.3; exit 7");
  const auto before = std::chrono::steady_clock::now();
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(child.Poll().has_value());
  EXPECT_LT(std::chrono::steady_clock::now() - before, 100ms);
  const std::optional<ChildEnd> end = child.WaitFor(5s);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->exit_code, 7);
  EXPECT_EQ(end->signal, 0);
  EXPECT_EQ(child.Poll()->exit_code, 7);
}

// A child asking for a password must fail, not read this program's terminal: its input is /dev/null.
TEST_F(ChildProcessTest, ANullInputGivesTheChildNothingToRead) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  ASSERT_EQ(write(pipe_ends[1], "secret\n", 7), 7);
  const int saved_input = dup(STDIN_FILENO);
  dup2(pipe_ends[0], STDIN_FILENO);
  ChildProcess reading = Shell("read line && [ \"$line\" = secret ] && exit 0; exit 3", true, true);
  const std::optional<ChildEnd> end = reading.WaitFor(5s);
  ChildProcess inheriting = Shell("read line && [ \"$line\" = secret ] && exit 0; exit 3", false, false);
  const std::optional<ChildEnd> inherited_end = inheriting.WaitFor(5s);
  dup2(saved_input, STDIN_FILENO);
  close(saved_input);
  close(pipe_ends[0]);
  close(pipe_ends[1]);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->exit_code, 3);
  ASSERT_TRUE(inherited_end.has_value());
  EXPECT_EQ(inherited_end->exit_code, 0);
}

TEST_F(ChildProcessTest, AProgramThatCannotStartGivesTheSystemsReason) {
  int error = 0;
  EXPECT_FALSE(ChildProcess::Start({.program = work_.Path() / "missing",
                                    .arguments = {},
                                    .directory = {},
                                    .own_group = false,
                                    .null_input = false},
                                   error)
                   .has_value());
  EXPECT_EQ(error, ENOENT);
}

}  // namespace
}  // namespace talven::host
