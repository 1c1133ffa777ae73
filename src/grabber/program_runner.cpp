#include "grabber/program_runner.h"

#include <algorithm>
#include <cstring>

#include "text/quoted_text.h"

namespace talven::grabber {

namespace {
std::string Minutes(ProgramRunner::Clock::duration duration) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
  if (seconds % 60 == 0) return std::to_string(seconds / 60) + (seconds == 60 ? " minute" : " minutes");
  return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}
}  // namespace

ProgramRunner::ProgramRunner(std::string program, Clock::duration time_limit, ReportLine report,
                             std::chrono::milliseconds stop_grace)
    : program_(std::move(program)),
      time_limit_(time_limit),
      report_(std::move(report)),
      stop_grace_(stop_grace) {}

std::optional<std::string> ProgramRunner::RunningArgument() const {
  if (!run_) return std::nullopt;
  return run_->argument;
}

void ProgramRunner::Start(const std::string& argument) {
  Poll();
  if (!run_) {
    Begin(argument);
    return;
  }
  if (waiting_)
    Report(*waiting_, "was not run: a newer picture came while " + platform::QuoteForMessage(run_->argument) +
                          " was still being handed on");
  waiting_ = argument;
}

void ProgramRunner::Begin(const std::string& argument) {
  // A group of its own, so that stopping it also stops whatever it started; nothing to read, so that
  // a program asking for a password fails instead of waiting at this program's terminal.
  int error = 0;
  std::optional<host::ChildProcess> child = host::ChildProcess::Start(
      {.program = program_, .arguments = {argument}, .directory = {}, .own_group = true, .null_input = true},
      error);
  if (!child) {
    report_("--grab-run: cannot run " + platform::QuoteForMessage(program_) + " on " +
            platform::QuoteForMessage(argument) + ": " + std::strerror(error));
    return;
  }
  run_.emplace(Run{std::move(*child), Clock::now() + time_limit_, argument, std::nullopt});
}

bool ProgramRunner::Ended(Run& run) {
  if (run.kill_at) {
    // Asked to end: killed with its group once it has ended or the grace has passed, so that what it
    // left behind goes too.
    if (Clock::now() < *run.kill_at && !run.child.HasEnded()) return false;
    run.child.Kill();
    Report(run.argument, "was still running after " + Minutes(time_limit_) + " and was stopped");
    return true;
  }
  if (const std::optional<host::ChildEnd> end = run.child.Poll()) {
    ReportEnd(run, *end);
    return true;
  }
  if (Clock::now() >= run.deadline) {
    run.child.AskToEnd();
    run.kill_at = Clock::now() + stop_grace_;
  }
  return false;
}

void ProgramRunner::ReportEnd(const Run& run, const host::ChildEnd& end) {
  if (end.signal != 0) {
    Report(run.argument, "was ended by signal " + std::to_string(end.signal));
  } else if (end.exit_code != 0) {
    Report(run.argument, "failed with exit code " + std::to_string(end.exit_code));
  }
}

void ProgramRunner::Report(const std::string& argument, const std::string& what) {
  report_("--grab-run: " + platform::QuoteForMessage(program_) + " on " +
          platform::QuoteForMessage(argument) + ' ' + what);
}

void ProgramRunner::Poll() {
  if (run_ && Ended(*run_)) run_.reset();
  if (!run_ && waiting_) {
    const std::string next = std::move(*waiting_);
    waiting_.reset();
    Begin(next);
  }
}

void ProgramRunner::Finish() {
  Poll();
  if (waiting_) Report(*waiting_, "was not run: the program ended first");
  waiting_.reset();
  if (!run_) return;
  // A run asked to end already keeps what is left of its grace.
  const Clock::time_point kill_at = run_->kill_at.value_or(Clock::now() + stop_grace_);
  const auto grace = std::chrono::duration_cast<std::chrono::milliseconds>(kill_at - Clock::now());
  run_->child.Stop(std::max(grace, std::chrono::milliseconds(0)));
  Report(run_->argument, "was still running at the program's end and was stopped");
  run_.reset();
}

}  // namespace talven::grabber
