#include "grabber/program_runner.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/scratch_directory.h"

namespace talven::grabber {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Whether the process is gone (or only waits to be collected by whoever adopted it).
bool Ended(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const size_t state = line.rfind(')') + 2;
  return state < line.size() && line[state] == 'Z';
}

class ProgramRunnerTest : public ::testing::Test {
 protected:
  // A shell script that notes its argument, then does `body`.
  std::string Script(const std::string& body) {
    const fs::path path = work_.Path() / "program";
    work_.WriteFile(
        "program", "#!/bin/sh\necho \"$1\" >> " + (work_.Path() / "arguments").string() + "\n" + body + "\n");
    fs::permissions(path, fs::perms::owner_all);
    return path.string();
  }

  // Polls as the frame cycle does until nothing runs, for at most `patience`.
  static void PollUntilDone(ProgramRunner& runner, std::chrono::milliseconds patience) {
    const auto end = std::chrono::steady_clock::now() + patience;
    while (runner.Running() > 0 && std::chrono::steady_clock::now() < end) {
      runner.Poll();
      std::this_thread::sleep_for(5ms);
    }
  }

  testing::ScratchDirectory work_;
};

TEST_F(ProgramRunnerTest, EachRunGetsThePictureAndEveryFailureIsOneLine) {
  struct Case {
    const char* name;
    const char* body;
    const char* report;  // the whole error stream, as a regular expression
  };
  const std::vector<Case> cases = {
      {"succeeds", "exit 0", ""},
      {"fails", "exit 3",
       "--grab-run: '.*/program' on '/pictures/20240301-1010Z.png' failed with exit code 3\n"},
      {"ends by a signal", "kill -TERM $$", "--grab-run: '.*/program' on '.*' was ended by signal 15\n"},
      {"runs past its time limit", "sleep 30",
       "--grab-run: '.*/program' on '.*' was still running after 1 second and was stopped\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(work_.Path() / "arguments");
    std::ostringstream errors;
    ProgramRunner runner(Script(c.body), 1s, errors);
    runner.Start("/pictures/20240301-1010Z.png");
    PollUntilDone(runner, 5s);
    EXPECT_EQ(runner.Running(), 0U);
    EXPECT_TRUE(std::regex_match(errors.str(), std::regex(c.report))) << errors.str();
    EXPECT_EQ(work_.ReadFile("arguments"), "/pictures/20240301-1010Z.png\n");
  }
}

TEST_F(ProgramRunnerTest, LookingInNeverWaitsForARun) {
  std::ostringstream errors;
  ProgramRunner runner(Script("sleep 30"), 1s, errors);
  runner.Start("a.png");
  const auto before = std::chrono::steady_clock::now();
  for (int i = 0; i < 10; ++i) runner.Poll();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 100ms);
  EXPECT_EQ(runner.Running(), 1U);
  PollUntilDone(runner, 5s);
}

TEST_F(ProgramRunnerTest, AStoppedRunTakesWhatItStartedWithIt) {
  std::ostringstream errors;
  const std::string pid_file = (work_.Path() / "child.pid").string();
  ProgramRunner runner(Script("sleep 30 &\necho $! > " + pid_file + "\nwait"), 1s, errors);
  runner.Start("a.png");
  PollUntilDone(runner, 5s);
  const std::string child = work_.ReadFile("child.pid");
  ASSERT_FALSE(child.empty());
  const std::string pid = child.substr(0, child.find('\n'));
  const auto end = std::chrono::steady_clock::now() + 2s;
  while (!Ended(pid) && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(Ended(pid)) << "the program's own child " << pid << " still runs";
}

TEST_F(ProgramRunnerTest, AProgramGoneSinceTheStartIsReportedAndTheNextRunGoesAhead) {
  std::ostringstream errors;
  const std::string program = Script("exit 0");
  ProgramRunner runner(program, 1s, errors);
  fs::remove(program);
  runner.Start("first.png");
  EXPECT_EQ(errors.str(),
            "--grab-run: cannot run '" + program + "' on 'first.png': No such file or directory\n");
  Script("exit 0");
  runner.Start("second.png");
  PollUntilDone(runner, 5s);
  EXPECT_EQ(work_.ReadFile("arguments"), "second.png\n");
}

TEST_F(ProgramRunnerTest, TheEndWaitsForTheRunsStillGoing) {
  std::ostringstream errors;
  ProgramRunner runner(Script("sleep 0.3\necho done >> " + (work_.Path() / "done").string()), 10s, errors);
  runner.Start("a.png");
  runner.Start("b.png");
  runner.Finish();
  EXPECT_EQ(runner.Running(), 0U);
  EXPECT_EQ(work_.ReadFile("done"), "done\ndone\n");
  EXPECT_EQ(errors.str(), "");
}

}  // namespace
}  // namespace talven::grabber
