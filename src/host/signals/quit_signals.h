#pragma once
#include <signal.h>

#include <array>

#include "platform/host_link/host_link.h"

namespace talven::platform {

// SIGINT, SIGTERM and SIGHUP, caught for as long as this lives. The first one is a quit request of the
// host (Received() turns true; see HostLink::QuitRequested for how the program then ends); a second one
// ends the process at once, by that signal's default action. A signal ignored when this is made (nohup's
// SIGHUP) stays ignored. Only one may live at a time.
//
// A handler can reach nothing but process-wide state, so the signal seen is kept in one lock-free
// atomic at file scope, the one global this needs. Everything else (the handlers that were in place
// before) belongs to this object, which puts them back when it goes.
class QuitSignals final : public QuitSource {
 public:
  QuitSignals();
  ~QuitSignals() override;
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  bool Received() const override;

 private:
  static constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};
  std::array<struct sigaction, kSignals.size()> previous_{};
};

// From now on the quit signals are quit requests of the host (the programs; never tests).
void CatchQuitSignals(HostLink& host);

}  // namespace talven::platform
