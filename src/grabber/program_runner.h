#pragma once
#include <sys/types.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace talven::grabber {

// Runs a program on each new picture (an upload, say) without a shell and without waiting for it:
// the frame cycle only looks in on it. A run may take up to its time limit (the grabber's period);
// one still going then is stopped. Every failure is one line on the error stream, and the next
// picture's run goes ahead regardless.
class ProgramRunner {
 public:
  using Clock = std::chrono::steady_clock;

  ProgramRunner(std::string program, Clock::duration time_limit, std::ostream& errors);

  // Starts the program with the argument as its one argument.
  void Start(const std::string& argument);
  // Collects the runs that ended and stops those past their limit; never waits.
  void Poll();
  // Waits for the runs still going, each until its limit at most.
  void Finish();
  // Runs started and not yet collected.
  size_t Running() const { return runs_.size(); }

 private:
  struct Run {
    pid_t pid;
    Clock::time_point deadline;
    std::string argument;
  };
  // Whether the run has ended (and was collected), without waiting for it.
  bool Collect(const Run& run);
  void Stop(const Run& run);
  void Report(const Run& run, const std::string& what);

  std::string program_;
  Clock::duration time_limit_;
  std::ostream& errors_;
  std::vector<Run> runs_;
};

}  // namespace talven::grabber
