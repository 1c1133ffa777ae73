#include "host/process/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

extern char** environ;

namespace talven::host {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Where the kernel has no process descriptor, the wait looks this often.
constexpr std::chrono::milliseconds kLookInterval{10};

// Signals the child starts with at their default actions even when something in this process
// ignores them (an ignored signal survives the exec): a child writing to a closed pipe ends, as it
// would from a shell. Ignored quit signals stay ignored: nohup meant them for the whole job.
constexpr std::array<int, 1> kDefaultSignals = {SIGPIPE};

int OpenProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

ChildEnd EndOf(int status) {
  if (WIFSIGNALED(status)) return {0, WTERMSIG(status)};
  return {WEXITSTATUS(status), 0};
}

}  // namespace

std::optional<ChildProcess> ChildProcess::Start(const ChildLaunch& launch, int& error) {
  const std::string program = launch.program.string();
  std::vector<char*> argv;
  argv.reserve(launch.arguments.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : launch.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  // No signal blocked, whatever the thread that starts it has blocked.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t no_signals;
  sigemptyset(&no_signals);
  posix_spawnattr_setsigmask(&attributes, &no_signals);
  sigset_t default_signals;
  sigemptyset(&default_signals);
  for (const int signal_number : kDefaultSignals) sigaddset(&default_signals, signal_number);
  posix_spawnattr_setsigdefault(&attributes, &default_signals);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (launch.own_group) {
    posix_spawnattr_setpgroup(&attributes, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&attributes, flags);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!launch.directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, launch.directory.c_str());
  if (launch.null_input) posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

  pid_t pid = 0;
  error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return std::nullopt;
  return ChildProcess(pid, OpenProcessDescriptor(pid), launch.own_group);
}

ChildProcess::ChildProcess(pid_t pid, int end_descriptor, bool own_group)
    : pid_(pid), end_descriptor_(end_descriptor), own_group_(own_group) {}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_),
      end_descriptor_(other.end_descriptor_),
      own_group_(other.own_group_),
      end_(other.end_) {
  other.pid_ = -1;
  other.end_descriptor_ = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    Release();
    pid_ = other.pid_;
    end_descriptor_ = other.end_descriptor_;
    own_group_ = other.own_group_;
    end_ = other.end_;
    other.pid_ = -1;
    other.end_descriptor_ = -1;
  }
  return *this;
}

ChildProcess::~ChildProcess() { Release(); }

void ChildProcess::Release() {
  if (pid_ > 0 && !end_) Stop();
  if (end_descriptor_ >= 0) close(end_descriptor_);
  pid_ = -1;
  end_descriptor_ = -1;
}

bool ChildProcess::HasEnded() const {
  if (end_) return true;
  siginfo_t info{};
  for (;;) {
    if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0)
      return info.si_pid != 0;
    // Not ours to wait for any more: as good as ended.
    if (errno != EINTR) return true;
  }
}

bool ChildProcess::AwaitEnd(SteadyClock::time_point deadline) const {
  for (;;) {
    if (HasEnded()) return true;
    const SteadyClock::time_point now = SteadyClock::now();
    if (now >= deadline) return false;
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    if (end_descriptor_ >= 0) {
      pollfd child_end{end_descriptor_, POLLIN, 0};
      poll(&child_end, 1, static_cast<int>(wait.count()));
    } else {
      poll(nullptr, 0, static_cast<int>(std::min(wait, kLookInterval).count()));
    }
  }
}

ChildEnd ChildProcess::Collect() {
  if (end_) return *end_;
  int status = 0;
  pid_t waited = 0;
  do {
    waited = waitpid(pid_, &status, 0);
  } while (waited < 0 && errno == EINTR);
  end_ = waited == pid_ ? EndOf(status) : ChildEnd{};
  return *end_;
}

std::optional<ChildEnd> ChildProcess::Poll() {
  if (end_) return end_;
  if (!HasEnded()) return std::nullopt;
  return Collect();
}

std::optional<ChildEnd> ChildProcess::WaitFor(std::chrono::milliseconds timeout) {
  if (end_) return end_;
  if (!AwaitEnd(SteadyClock::now() + timeout)) return std::nullopt;
  return Collect();
}

void ChildProcess::Signal(int signal_number) const {
  if (pid_ <= 0 || end_) return;
  ::kill(own_group_ ? -pid_ : pid_, signal_number);
}

void ChildProcess::AskToEnd() { Signal(SIGTERM); }

ChildEnd ChildProcess::Kill() {
  // Until it is collected the child keeps its number, so the group's number cannot have passed to
  // another process; what it started and left behind goes too.
  Signal(SIGKILL);
  return Collect();
}

ChildEnd ChildProcess::Stop(std::chrono::milliseconds grace) {
  if (end_) return *end_;
  AskToEnd();
  AwaitEnd(SteadyClock::now() + grace);
  return Kill();
}

}  // namespace talven::host
