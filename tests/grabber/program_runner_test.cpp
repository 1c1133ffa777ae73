#include "grabber/program_runner.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/collected_lines.h"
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
      {"runs past its time limit, deaf to the request", "trap '' TERM\nwhile :; do sleep 0.05; done",
       "--grab-run: '.*/program' on '.*' was still running after 1 second and was stopped\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(work_.Path() / "arguments");
    testing::CollectedLines errors;
    ProgramRunner runner(Script(c.body), 1s, errors.Writer(), 500ms);
    runner.Start("/pictures/20240301-1010Z.png");
    PollUntilDone(runner, 5s);
    EXPECT_EQ(runner.Running(), 0U);
    EXPECT_TRUE(std::regex_match(errors.str(), std::regex(c.report))) << errors.str();
    EXPECT_EQ(work_.ReadFile("arguments"), "/pictures/20240301-1010Z.png\n");
  }
}

TEST_F(ProgramRunnerTest, LookingInNeverWaitsForARun) {
  testing::CollectedLines errors;
  ProgramRunner runner(Script("sleep 30"), 1s, errors.Writer());
  runner.Start("a.png");
  const auto before = std::chrono::steady_clock::now();
  for (int i = 0; i < 10; ++i) runner.Poll();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 100ms);
  EXPECT_EQ(runner.Running(), 1U);
  PollUntilDone(runner, 5s);
}

TEST_F(ProgramRunnerTest, AStoppedRunTakesWhatItStartedWithIt) {
  testing::CollectedLines errors;
  const std::string pid_file = (work_.Path() / "child.pid").string();
  ProgramRunner runner(Script("sleep 30 &\necho $! > " + pid_file + "\nwait"), 1s, errors.Writer());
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
  testing::CollectedLines errors;
  const std::string program = Script("exit 0");
  ProgramRunner runner(program, 1s, errors.Writer());
  fs::remove(program);
  runner.Start("first.png");
  EXPECT_EQ(errors.str(),
            "--grab-run: cannot run '" + program + "' on 'first.png': No such file or directory\n");
  Script("exit 0");
  runner.Start("second.png");
  PollUntilDone(runner, 5s);
  EXPECT_EQ(work_.ReadFile("arguments"), "second.png\n");
}

// One run at a time: while one goes, the newest picture waits and an older waiting one is dropped.
TEST_F(ProgramRunnerTest, WhileARunGoesTheNewestPictureWaitsAndAnOlderWaitingOneIsDropped) {
  struct Case {
    const char* name;
    std::vector<std::string> pictures;  // handed on at once, one after the other
    const char* runs;                   // the arguments the program was run with, in order
    const char* report;
  };
  const std::vector<Case> cases = {
      {"one", {"a.png"}, "a.png\n", ""},
      {"two", {"a.png", "b.png"}, "a.png\nb.png\n", ""},
      {"four",
       {"a.png", "b.png", "c.png", "d.png"},
       "a.png\nd.png\n",
       "--grab-run: '.*/program' on 'b.png' was not run: a newer picture came while 'a.png' was still being "
       "handed on\n"
       "--grab-run: '.*/program' on 'c.png' was not run: a newer picture came while 'a.png' was still being "
       "handed on\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(work_.Path() / "arguments");
    fs::remove_all(work_.Path() / "busy");
    testing::CollectedLines errors;
    // A second run beside the first would find the first's mark.
    const std::string busy = (work_.Path() / "busy").string();
    ProgramRunner runner(
        Script("mkdir " + busy + " || echo overlap >> " + busy + "-overlap\nsleep 0.2\nrmdir " + busy), 10s,
        errors.Writer());
    for (const std::string& picture : c.pictures) runner.Start(picture);
    EXPECT_EQ(runner.Running(), 1U);
    PollUntilDone(runner, 5s);
    EXPECT_EQ(work_.ReadFile("arguments"), c.runs);
    EXPECT_FALSE(fs::exists(busy + "-overlap"));
    EXPECT_TRUE(std::regex_match(errors.str(), std::regex(c.report))) << errors.str();
  }
}

// At the program's end the run going is asked to end and killed after the grace, so a hung upload
// holds the end back by the grace at most; the picture waiting is dropped with one line.
TEST_F(ProgramRunnerTest, TheEndStopsTheRunGoingWithinTheGrace) {
  struct Case {
    const char* name;
    const char* body;
  };
  const std::vector<Case> cases = {
      {"ends when asked", "sleep 30"},
      {"ignores the request", "trap '' TERM\nwhile :; do sleep 0.05; done"},
  };
  constexpr auto kGrace = 300ms;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::CollectedLines errors;
    ProgramRunner runner(Script(c.body), 10min, errors.Writer(), kGrace);
    runner.Start("a.png");
    runner.Start("b.png");
    std::this_thread::sleep_for(100ms);  // the trap set
    const auto before = std::chrono::steady_clock::now();
    runner.Finish();
    EXPECT_LT(std::chrono::steady_clock::now() - before, kGrace + 300ms);
    EXPECT_EQ(runner.Running(), 0U);
    EXPECT_TRUE(std::regex_match(
        errors.str(), std::regex("--grab-run: '.*/program' on 'b.png' was not run: the program ended first\n"
                                 "--grab-run: '.*/program' on 'a.png' was still running at the program's end "
                                 "and was stopped\n")))
        << errors.str();
  }
}

// An upload that asks for a password fails: the run's standard input is /dev/null, not ours.
TEST_F(ProgramRunnerTest, ARunHasNothingToRead) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  ASSERT_EQ(write(pipe_ends[1], "secret\n", 7), 7);
  const int saved_input = dup(STDIN_FILENO);
  dup2(pipe_ends[0], STDIN_FILENO);
  testing::CollectedLines errors;
  ProgramRunner runner(Script("read password || exit 5"), 10s, errors.Writer());
  runner.Start("a.png");
  PollUntilDone(runner, 5s);
  dup2(saved_input, STDIN_FILENO);
  close(saved_input);
  close(pipe_ends[0]);
  close(pipe_ends[1]);
  EXPECT_TRUE(
      std::regex_match(errors.str(), std::regex("--grab-run: .* on 'a.png' failed with exit code 5\n")))
      << errors.str();
}

}  // namespace
}  // namespace talven::grabber
