#pragma once
#include <poll.h>
#include <pulse/mainloop-api.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace talven::host {

// The event loop libpulse runs on (its pa_mainloop_api), in a thread of the connection's own. It does
// what libpulse's plain main loop does, without that loop's cost per packet: libpulse re-arms its
// socket after every read, and its own loop answered each re-arming with a write to and a read from a
// wake-up pipe. Here only a change made by another thread while this one polls writes to the wake-up
// descriptor (an eventfd).
// The lock is the caller's: the loop runs with it held, released only while it waits (PaceUntil's
// sleep, then poll). Every use of libpulse from another thread holds it.
class PulseEventLoop {
 public:
  using Clock = std::chrono::steady_clock;

  PulseEventLoop();
  ~PulseEventLoop();  // frees every event left, with its destroy callback
  PulseEventLoop(const PulseEventLoop&) = delete;
  PulseEventLoop& operator=(const PulseEventLoop&) = delete;

  pa_mainloop_api* Api() { return &api_; }
  bool Valid() const { return wake_fd_ >= 0; }

  // Runs with `lock` held until the loop is told to quit; returns then.
  void Run(std::unique_lock<std::mutex>& lock);
  // With the lock held: ends Run after the current pass, or at once if it has not begun.
  void Quit();
  // With the lock held: the next waits look at no descriptor before `until`, unless Interrupt or a
  // due timer ends the sleep; a time in the past lifts the pacing.
  void PaceUntil(Clock::time_point until) { pace_until_ = until; }
  // With the lock held, from another thread: ends the current sleep or poll, so the loop looks at
  // everything now.
  void Interrupt();

 private:
  void RunOnce(std::unique_lock<std::mutex>& lock);
  // Another thread changed what the loop waits for while it polls: it polls again.
  void WakePoll();
  int PollTimeoutMs(Clock::time_point now) const;
  void DispatchTimers();
  void FreeDead();

  static pa_io_event* IoNew(pa_mainloop_api* api, int fd, pa_io_event_flags_t events,
                            pa_io_event_cb_t callback, void* user_data);
  static void IoEnable(pa_io_event* event, pa_io_event_flags_t events);
  static void IoFree(pa_io_event* event);
  static void IoSetDestroy(pa_io_event* event, pa_io_event_destroy_cb_t callback);
  static pa_time_event* TimeNew(pa_mainloop_api* api, const struct timeval* when, pa_time_event_cb_t callback,
                                void* user_data);
  static void TimeRestart(pa_time_event* event, const struct timeval* when);
  static void TimeFree(pa_time_event* event);
  static void TimeSetDestroy(pa_time_event* event, pa_time_event_destroy_cb_t callback);
  static pa_defer_event* DeferNew(pa_mainloop_api* api, pa_defer_event_cb_t callback, void* user_data);
  static void DeferEnable(pa_defer_event* event, int enabled);
  static void DeferFree(pa_defer_event* event);
  static void DeferSetDestroy(pa_defer_event* event, pa_defer_event_destroy_cb_t callback);
  static void QuitLoop(pa_mainloop_api* api, int result);

  pa_mainloop_api api_{};
  int wake_fd_ = -1;
  bool sleeping_ = false;      // the lock is released for the paced sleep
  bool polling_ = false;       // the lock is released for poll
  bool wake_written_ = false;  // since the poll began
  bool quit_ = false;
  bool interrupted_ = false;
  bool dead_events_ = false;
  Clock::time_point pace_until_{};
  std::condition_variable pace_wake_;
  // The events, defined in the source file (libpulse leaves their types to the loop).
  std::vector<std::unique_ptr<pa_io_event>> ios_;
  std::vector<std::unique_ptr<pa_time_event>> timers_;
  std::vector<std::unique_ptr<pa_defer_event>> defers_;
  std::vector<pollfd> poll_fds_;
  std::vector<pa_io_event*> polled_ios_;  // the event of each entry of poll_fds_ after the first
};

}  // namespace talven::host
