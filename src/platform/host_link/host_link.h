#pragma once
#include <memory>
#include <utility>

#include "platform/time/clock.h"

namespace talven::platform {

// Quit requests from outside the host: the process's quit signals once a program catches them
// (host/signals).
class QuitSource {
 public:
  virtual ~QuitSource() = default;
  virtual bool Received() const = 0;
};

// What the PC layer needs from whatever runs it (the SDL window or the headless batch host).
class HostLink {
 public:
  virtual ~HostLink() = default;
  virtual TimeBase& Time() = 0;
  // Moves pending input into the keyboard and mouse and shows the video if it changed. Called from
  // every wait and key test of the PC layer; hosts rate-limit it, so calling it often is cheap.
  virtual void Service() = 0;
  // Sleeps until the deadline or until input or a window event arrives, whichever comes first, and
  // serves the host meanwhile (a real host wakes for the event; virtual time jumps to the deadline).
  virtual void SleepUntil(int64_t deadline_us) {
    Service();
    Time().WaitUntilMicros(deadline_us);
  }
  // Called by a key wait that found the buffer empty: sleeps until input may have arrived
  // (a few milliseconds on a real host; the next scripted event headless).
  virtual void WaitForInput() = 0;
  // Called by a loop that waits for a key by polling, with its own delay between the polls, when a poll
  // found none: a host that holds input back (a script) hands over what comes next. Never sleeps.
  virtual void InputAwaited() {}
  // The PC speaker: a square wave at the frequency, or silence for 0.
  virtual void SetSpeakerTone(int frequency_hz) = 0;
  // A child program has the screen and the keyboard while it runs (true) and gives them back (false).
  // Service() goes on being called meanwhile.
  virtual void ChildProgramRunning(bool /*running*/) {}

  // A quit request: the window's close button, a script that has run out, or (once caught) SIGINT,
  // SIGTERM or SIGHUP. It is never a keystroke; how the program ends on it: quit_request.h.
  void RequestQuit() { quit_requested_ = true; }
  bool QuitRequested() const { return quit_requested_ || (quit_source_ && quit_source_->Received()); }
  // From now on the source's requests are quit requests of this host (the programs' quit signals,
  // CatchQuitSignals in host/signals; never tests).
  void TakeQuitRequestsFrom(std::unique_ptr<QuitSource> source) { quit_source_ = std::move(source); }

 private:
  bool quit_requested_ = false;
  std::unique_ptr<QuitSource> quit_source_;
};

}  // namespace talven::platform
