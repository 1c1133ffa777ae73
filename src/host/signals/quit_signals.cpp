#include "host/signals/quit_signals.h"

#include <atomic>
#include <memory>

namespace talven::platform {

namespace {

// The one process-wide state: 0, or the first quit signal caught. Lock-free, so a handler may use it.
std::atomic<int> caught_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

// Async-signal-safe throughout: an atomic exchange, sigaction and raise.
extern "C" void NoteQuitSignal(int signal_number) {
  int none = 0;
  if (caught_signal.compare_exchange_strong(none, signal_number)) return;
  // A second signal: the operator insists. The default action, now: the signal is blocked while its
  // handler runs, so the raised one is taken as soon as the handler returns.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  raise(signal_number);
}

}  // namespace

QuitSignals::QuitSignals() {
  caught_signal.store(0);
  struct sigaction action {};
  action.sa_handler = NoteQuitSignal;
  sigemptyset(&action.sa_mask);
  // Every quit signal is held off while one is being noted, so two at once still count as two.
  for (const int signal_number : kSignals) sigaddset(&action.sa_mask, signal_number);
  // Reads and writes go on where they were; waits (poll, SDL's wait for events) are never restarted,
  // so a wait on the thread that took the signal returns early and looks at the flag.
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    sigaction(kSignals[i], nullptr, &previous_[i]);
    // An ignored signal stays ignored: nohup's SIGHUP, or SIGINT for a job a shell started in the
    // background, were meant to leave the program running.
    if (previous_[i].sa_handler != SIG_IGN) sigaction(kSignals[i], &action, nullptr);
  }
}

QuitSignals::~QuitSignals() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &previous_[i], nullptr);
}

bool QuitSignals::Received() const { return caught_signal.load() != 0; }

void CatchQuitSignals(HostLink& host) { host.TakeQuitRequestsFrom(std::make_unique<QuitSignals>()); }

}  // namespace talven::platform
