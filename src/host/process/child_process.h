#pragma once
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace talven::host {

// How a child program is started: without a shell, its arguments as given.
struct ChildLaunch {
  std::filesystem::path program;
  std::vector<std::string> arguments;  // after the program's own name
  std::filesystem::path directory;     // where it runs; empty: where this process is
  // A process group of its own, so that stopping it stops whatever it started as well; otherwise it
  // stays in ours and goes with the terminal's signals as we do.
  bool own_group = false;
  // Standard input from /dev/null, so that a child asking for a password fails instead of reading
  // the terminal; otherwise ours.
  bool null_input = false;
};

// How a child ended: its exit code, or the signal that ended it.
struct ChildEnd {
  int exit_code = 0;
  int signal = 0;  // 0: it exited
};

// How long a child asked to end (SIGTERM) has before it is killed (SIGKILL).
inline constexpr std::chrono::milliseconds kStopGrace{3000};

// A running child program, collected once it ends. Stopping one sends SIGTERM (to its group when it
// has one), gives it the grace to end and then sends SIGKILL, so a child that ignores the request
// cannot hold this program back longer than the grace. A child still running when the object goes
// is stopped so.
class ChildProcess {
 public:
  // The child, or nothing with the system's error number in `error`.
  static std::optional<ChildProcess> Start(const ChildLaunch& launch, int& error);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  pid_t Pid() const { return pid_; }
  // Whether it has ended, leaving it to be collected (by Poll, WaitFor or Kill); never waits.
  bool HasEnded() const;
  // Its end, collecting it, if it has ended; never waits.
  std::optional<ChildEnd> Poll();
  // Its end, waiting up to `timeout` for it.
  std::optional<ChildEnd> WaitFor(std::chrono::milliseconds timeout);
  // Sends SIGTERM (to the group when it has one); returns at once.
  void AskToEnd();
  // SIGKILL to it and its group while the group's number is still its own, then collects it.
  ChildEnd Kill();
  // AskToEnd, up to `grace` for it to end, then Kill: never takes much longer than `grace`.
  ChildEnd Stop(std::chrono::milliseconds grace = kStopGrace);

 private:
  ChildProcess(pid_t pid, int end_descriptor, bool own_group);
  // Waits until it has ended or `deadline` passes, leaving it to be collected.
  bool AwaitEnd(std::chrono::steady_clock::time_point deadline) const;
  ChildEnd Collect();
  void Signal(int signal_number) const;
  void Release();

  pid_t pid_ = -1;
  int end_descriptor_ = -1;  // readable once the child has ended; -1 where the kernel has none
  bool own_group_ = false;
  std::optional<ChildEnd> end_;
};

}  // namespace talven::host
