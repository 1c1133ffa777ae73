#pragma once
#include <chrono>
#include <optional>
#include <string>

#include "grabber/report_line.h"
#include "host/process/child_process.h"

namespace talven::grabber {

// Runs a program on each new picture (an upload, say) without a shell, one run at a time, and never
// waits for it from the frame cycle, which only looks in on it. While a run goes, the newest picture
// waits for it to end; an older one waiting is dropped. A run may take up to its time limit (the
// grabber's period); one still going then is asked to end (SIGTERM to its group) and killed after the
// grace. Every failure and every dropped picture is one line, and the next picture goes ahead
// regardless.
class ProgramRunner {
 public:
  using Clock = std::chrono::steady_clock;

  ProgramRunner(std::string program, Clock::duration time_limit, ReportLine report,
                std::chrono::milliseconds stop_grace = host::kStopGrace);
  ProgramRunner(const ProgramRunner&) = delete;
  ProgramRunner& operator=(const ProgramRunner&) = delete;

  // Hands the picture on: it runs at once when no run goes, else it waits in place of any older one.
  void Start(const std::string& argument);
  // Collects a run that ended, stops one past its limit and starts the waiting picture; never waits.
  void Poll();
  // At the program's end: the waiting picture is dropped, and a run still going is stopped, which
  // takes the grace at most.
  void Finish();

  // Runs going (0 or 1).
  size_t Running() const { return run_ ? 1 : 0; }
  // The picture of the run going, if one goes: it must stay in place until the run ends.
  std::optional<std::string> RunningArgument() const;
  std::optional<std::string> Waiting() const { return waiting_; }

 private:
  struct Run {
    host::ChildProcess child;
    Clock::time_point deadline;
    std::string argument;
    std::optional<Clock::time_point> kill_at;  // set once it has been asked to end
  };
  void Begin(const std::string& argument);
  // Whether the run has ended (and was collected), without waiting for it.
  bool Ended(Run& run);
  void ReportEnd(const Run& run, const host::ChildEnd& end);
  void Report(const std::string& argument, const std::string& what);

  std::string program_;
  Clock::duration time_limit_;
  ReportLine report_;
  std::chrono::milliseconds stop_grace_;
  std::optional<Run> run_;
  std::optional<std::string> waiting_;
};

}  // namespace talven::grabber
