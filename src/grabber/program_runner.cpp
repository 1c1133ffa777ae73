#include "grabber/program_runner.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "text/quoted_text.h"

extern char** environ;

namespace talven::grabber {

namespace {
constexpr auto kFinishPollInterval = std::chrono::milliseconds(10);

std::string Minutes(ProgramRunner::Clock::duration duration) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
  if (seconds % 60 == 0) return std::to_string(seconds / 60) + (seconds == 60 ? " minute" : " minutes");
  return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}
}  // namespace

ProgramRunner::ProgramRunner(std::string program, Clock::duration time_limit, std::ostream& errors)
    : program_(std::move(program)), time_limit_(time_limit), errors_(errors) {}

void ProgramRunner::Start(const std::string& argument) {
  std::vector<char*> argv = {program_.data(), const_cast<char*>(argument.c_str()), nullptr};
  // A group of its own, so that stopping it also stops whatever it started; no signal blocked,
  // whatever the calling thread has blocked.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t no_signals;
  sigemptyset(&no_signals);
  posix_spawnattr_setsigmask(&attributes, &no_signals);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, program_.c_str(), nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    errors_ << "--grab-run: cannot run " << platform::QuoteForMessage(program_) << " on "
            << platform::QuoteForMessage(argument) << ": " << std::strerror(error) << '\n';
    return;
  }
  runs_.push_back({pid, Clock::now() + time_limit_, argument});
}

bool ProgramRunner::Collect(const Run& run) {
  int status = 0;
  pid_t waited = 0;
  do {
    waited = waitpid(run.pid, &status, WNOHANG);
  } while (waited < 0 && errno == EINTR);
  if (waited == 0) return false;
  if (waited < 0) return true;  // not ours to collect any more
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    Report(run, "failed with exit code " + std::to_string(WEXITSTATUS(status)));
  } else if (WIFSIGNALED(status)) {
    Report(run, "was ended by signal " + std::to_string(WTERMSIG(status)));
  }
  return true;
}

void ProgramRunner::Stop(const Run& run) {
  kill(-run.pid, SIGKILL);
  int status = 0;
  while (waitpid(run.pid, &status, 0) < 0 && errno == EINTR) {
  }
  Report(run, "was still running after " + Minutes(time_limit_) + " and was stopped");
}

void ProgramRunner::Report(const Run& run, const std::string& what) {
  errors_ << "--grab-run: " << platform::QuoteForMessage(program_) << " on "
          << platform::QuoteForMessage(run.argument) << ' ' << what << '\n';
}

void ProgramRunner::Poll() {
  const Clock::time_point now = Clock::now();
  std::erase_if(runs_, [&](const Run& run) {
    if (Collect(run)) return true;
    if (now < run.deadline) return false;
    Stop(run);
    return true;
  });
}

void ProgramRunner::Finish() {
  while (!runs_.empty()) {
    Poll();
    if (!runs_.empty()) std::this_thread::sleep_for(kFinishPollInterval);
  }
}

}  // namespace talven::grabber
