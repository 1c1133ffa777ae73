/*
 * Implements libpulse's main loop interface on top of poll, with a pacing sleep in front of it. A
 * pass of RunOnce runs the deferred callbacks, sleeps until the pace time or the earliest timer,
 * polls the descriptors, then calls back for the ready ones and the due timers. The caller's mutex
 * guards all the state and is released only during the sleep and the poll, so other threads change
 * events in those gaps. Freed events are only marked dead, and FreeDead removes them once no pass
 * is using them.
 */
#include "host/pulse/pulse_event_loop.h"

#include <pulse/rtclock.h>
#include <sys/eventfd.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

using talven::host::PulseEventLoop;

// libpulse only declares the three event types and leaves their contents to the main loop, so they
// are defined in the global namespace. The New functions fill them by position: keep the field
// order, with destroy and dead last on their defaults.
struct pa_io_event {
  PulseEventLoop* loop;
  int fd;
  pa_io_event_flags_t events;
  pa_io_event_cb_t callback;
  void* user_data;
  pa_io_event_destroy_cb_t destroy = nullptr;
  bool dead = false;
};

struct pa_time_event {
  PulseEventLoop* loop;
  bool enabled;
  PulseEventLoop::Clock::time_point due;
  struct timeval when;  // as given, handed back to the callback
  pa_time_event_cb_t callback;
  void* user_data;
  pa_time_event_destroy_cb_t destroy = nullptr;
  bool dead = false;
};

struct pa_defer_event {
  PulseEventLoop* loop;
  bool enabled;
  pa_defer_event_cb_t callback;
  void* user_data;
  pa_defer_event_destroy_cb_t destroy = nullptr;
  bool dead = false;
};

namespace talven::host {

namespace {
// libpulse marks a time of its monotonic clock by this bit in tv_usec; other times are of the wall clock.
constexpr long kMonotonicFlag = 1L << 30;
constexpr int64_t kMicrosPerSecond = 1'000'000;

// Turns libpulse's time into one of Clock by way of the time left. With pa_rtclock_now at
// 5,000,000 us, a flagged time of 5 s and 250,000 us is due 250 ms from now. An unflagged time is
// measured against the wall clock instead: 100.5 s when the wall clock reads 100.2 s is due in 300
// ms.
PulseEventLoop::Clock::time_point DueTime(const struct timeval& when) {
  const int64_t now_us = static_cast<int64_t>(pa_rtclock_now());
  int64_t when_us = 0;
  if ((when.tv_usec & kMonotonicFlag) != 0) {
    when_us = int64_t{when.tv_sec} * kMicrosPerSecond + (when.tv_usec & ~kMonotonicFlag);
  } else {
    struct timeval wall {};
    gettimeofday(&wall, nullptr);
    const int64_t wall_us = int64_t{wall.tv_sec} * kMicrosPerSecond + wall.tv_usec;
    when_us = now_us + (int64_t{when.tv_sec} * kMicrosPerSecond + when.tv_usec - wall_us);
  }
  return PulseEventLoop::Clock::now() + std::chrono::microseconds(when_us - now_us);
}

// Errors and hang-ups are not asked for, because poll reports them regardless; IoFlags passes them
// on.
short PollEvents(pa_io_event_flags_t events) {
  return static_cast<short>(((events & PA_IO_EVENT_INPUT) != 0 ? POLLIN : 0) |
                            ((events & PA_IO_EVENT_OUTPUT) != 0 ? POLLOUT : 0));
}

pa_io_event_flags_t IoFlags(short revents) {
  return static_cast<pa_io_event_flags_t>(((revents & POLLIN) != 0 ? PA_IO_EVENT_INPUT : 0) |
                                          ((revents & POLLOUT) != 0 ? PA_IO_EVENT_OUTPUT : 0) |
                                          ((revents & POLLERR) != 0 ? PA_IO_EVENT_ERROR : 0) |
                                          ((revents & POLLHUP) != 0 ? PA_IO_EVENT_HANGUP : 0));
}

PulseEventLoop* LoopOf(pa_mainloop_api* api) { return static_cast<PulseEventLoop*>(api->userdata); }
}  // namespace

PulseEventLoop::PulseEventLoop() : wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  api_.userdata = this;
  api_.io_new = &IoNew;
  api_.io_enable = &IoEnable;
  api_.io_free = &IoFree;
  api_.io_set_destroy = &IoSetDestroy;
  api_.time_new = &TimeNew;
  api_.time_restart = &TimeRestart;
  api_.time_free = &TimeFree;
  api_.time_set_destroy = &TimeSetDestroy;
  api_.defer_new = &DeferNew;
  api_.defer_enable = &DeferEnable;
  api_.defer_free = &DeferFree;
  api_.defer_set_destroy = &DeferSetDestroy;
  api_.quit = &QuitLoop;
}

// Events still registered are marked dead too, so that the sweep runs their destroy callbacks
// before they are deleted.
PulseEventLoop::~PulseEventLoop() {
  for (auto& io : ios_) io->dead = true;
  for (auto& timer : timers_) timer->dead = true;
  for (auto& defer : defers_) defer->dead = true;
  dead_events_ = true;
  FreeDead();
  if (wake_fd_ >= 0) close(wake_fd_);
}

void PulseEventLoop::Run(std::unique_lock<std::mutex>& lock) {
  // A quit asked for before the thread got here (a connection that failed at once) holds.
  while (!quit_) RunOnce(lock);
}

void PulseEventLoop::Quit() {
  quit_ = true;
  Interrupt();
}

void PulseEventLoop::Interrupt() {
  // Only another thread finds the loop sleeping or polling: the loop's own changes are seen on its
  // next pass anyway.
  if (sleeping_) {
    interrupted_ = true;
    pace_wake_.notify_all();
  }
  WakePoll();
}

// Does nothing for calls made on the event thread, where polling_ is false. One write per poll is
// enough; one that lands after poll has returned stays in the eventfd and merely makes the next
// poll return at once.
void PulseEventLoop::WakePoll() {
  if (!polling_ || wake_written_) return;
  wake_written_ = true;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(wake_fd_, &one, sizeof(one));
}

void PulseEventLoop::RunOnce(std::unique_lock<std::mutex>& lock) {
  // Deferred work first, as long as there is any: each piece may enable more.
  bool deferred = false;
  // By index, with the size read anew: a callback may add events, which can move the vector's
  // storage and would invalidate iterators.
  for (size_t i = 0; i < defers_.size(); ++i) {
    pa_defer_event* defer = defers_[i].get();
    if (defer->dead || !defer->enabled) continue;
    deferred = true;
    defer->callback(&api_, defer, defer->user_data);
  }
  FreeDead();
  if (quit_) return;

  Clock::time_point now = Clock::now();
  if (!deferred && pace_until_ > now && !interrupted_) {
    // A timer cuts the sleep short: with the pace time 125 ms away and a timer due in 40 ms, the
    // sleep ends after 40 ms. The clock is then read again, so that the poll timeout does not
    // count those 40 ms twice.
    Clock::time_point until = pace_until_;
    for (const auto& timer : timers_) {
      if (!timer->dead && timer->enabled) until = std::min(until, timer->due);
    }
    sleeping_ = true;
    pace_wake_.wait_until(lock, until, [this] { return interrupted_; });
    sleeping_ = false;
    now = Clock::now();
  }
  // An interruption ends one sleep only; pace_until_ keeps its value and holds again on the next
  // pass.
  interrupted_ = false;
  if (quit_) return;

  // Slot 0 is the wake descriptor, so polled_ios_[i] belongs to poll_fds_[i + 1].
  poll_fds_.assign(1, pollfd{wake_fd_, POLLIN, 0});
  polled_ios_.clear();
  for (const auto& io : ios_) {
    // A disabled event is left out altogether, since poll would report a hang-up even for an empty
    // mask and return at once each time.
    if (io->dead || io->events == PA_IO_EVENT_NULL) continue;
    poll_fds_.push_back(pollfd{io->fd, PollEvents(io->events), 0});
    polled_ios_.push_back(io.get());
  }
  const int timeout_ms = deferred ? 0 : PollTimeoutMs(now);
  polling_ = true;
  wake_written_ = false;
  lock.unlock();
  const int ready = poll(poll_fds_.data(), poll_fds_.size(), timeout_ms);
  lock.lock();
  polling_ = false;
  if (ready > 0 && (poll_fds_[0].revents & POLLIN) != 0) {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = read(wake_fd_, &count, sizeof(count));
  }
  for (size_t i = 0; ready > 0 && i < polled_ios_.size(); ++i) {
    pa_io_event* io = polled_ios_[i];
    const short revents = poll_fds_[i + 1].revents;
    // The event may have been freed during the poll by another thread or just now by an earlier
    // callback. The pointer is still valid, as FreeDead runs only after this loop.
    if (revents == 0 || io->dead) continue;
    io->callback(&api_, io, io->fd, IoFlags(revents), io->user_data);
  }
  DispatchTimers();
  FreeDead();
}

int PulseEventLoop::PollTimeoutMs(Clock::time_point now) const {
  int timeout_ms = -1;
  for (const auto& timer : timers_) {
    if (timer->dead || !timer->enabled) continue;
    // Rounded up, so that 0.3 ms left gives 1 and not a run of zero timeouts until the timer is
    // due. Overdue timers give 0; with no enabled timer the result stays -1, which poll takes as
    // no limit.
    const auto left_ms = std::chrono::ceil<std::chrono::milliseconds>(timer->due - now).count();
    const int timer_ms = static_cast<int>(std::clamp<int64_t>(left_ms, 0, INT32_MAX));
    timeout_ms = timeout_ms < 0 ? timer_ms : std::min(timeout_ms, timer_ms);
  }
  return timeout_ms;
}

void PulseEventLoop::DispatchTimers() {
  const Clock::time_point now = Clock::now();
  for (size_t i = 0; i < timers_.size(); ++i) {
    pa_time_event* timer = timers_[i].get();
    if (timer->dead || !timer->enabled || timer->due > now) continue;
    // A timer fires once; the callback may restart it.
    timer->enabled = false;
    timer->callback(&api_, timer, &timer->when, timer->user_data);
  }
}

void PulseEventLoop::FreeDead() {
  if (!dead_events_) return;
  dead_events_ = false;
  // Destroy callbacks may free further events: they are collected on the next pass.
  const auto sweep = [this](auto& events) {
    for (size_t i = 0; i < events.size();) {
      if (!events[i]->dead) {
        ++i;
        continue;
      }
      // Taken out of the list before its destroy callback runs, so the callback may add or free
      // events while the list is consistent. The index stays, as the next event has moved into
      // this place.
      auto event = std::move(events[i]);
      events.erase(events.begin() + static_cast<std::ptrdiff_t>(i));
      if (event->destroy != nullptr) event->destroy(&api_, event.get(), event->user_data);
    }
  };
  sweep(ios_);
  sweep(timers_);
  sweep(defers_);
}

pa_io_event* PulseEventLoop::IoNew(pa_mainloop_api* api, int fd, pa_io_event_flags_t events,
                                   pa_io_event_cb_t callback, void* user_data) {
  PulseEventLoop* loop = LoopOf(api);
  loop->ios_.push_back(std::make_unique<pa_io_event>(pa_io_event{loop, fd, events, callback, user_data}));
  // Ends a running poll, whose descriptor set lacks the new one. A pacing sleep is left alone,
  // because the set is built after it.
  loop->WakePoll();
  return loop->ios_.back().get();
}

void PulseEventLoop::IoEnable(pa_io_event* event, pa_io_event_flags_t events) {
  if (event->events == events) return;
  event->events = events;
  event->loop->WakePoll();
}

void PulseEventLoop::IoFree(pa_io_event* event) {
  event->dead = true;
  event->loop->dead_events_ = true;
}

void PulseEventLoop::IoSetDestroy(pa_io_event* event, pa_io_event_destroy_cb_t callback) {
  event->destroy = callback;
}

pa_time_event* PulseEventLoop::TimeNew(pa_mainloop_api* api, const struct timeval* when,
                                       pa_time_event_cb_t callback, void* user_data) {
  PulseEventLoop* loop = LoopOf(api);
  auto timer = std::make_unique<pa_time_event>(
      pa_time_event{loop, when != nullptr, Clock::time_point{}, timeval{}, callback, user_data});
  if (when != nullptr) {
    timer->when = *when;
    timer->due = DueTime(*when);
  }
  loop->timers_.push_back(std::move(timer));
  // Unlike a new descriptor, a new timer must end the pacing sleep too, whose end was worked out
  // from the timers known before.
  loop->Interrupt();
  return loop->timers_.back().get();
}

void PulseEventLoop::TimeRestart(pa_time_event* event, const struct timeval* when) {
  event->enabled = when != nullptr;
  if (when != nullptr) {
    event->when = *when;
    event->due = DueTime(*when);
  }
  event->loop->Interrupt();
}

// Needs no wake-up: a dead timer is skipped wherever timers are looked at, and a callback may free
// its own timer while DispatchTimers still holds it.
void PulseEventLoop::TimeFree(pa_time_event* event) {
  event->dead = true;
  event->loop->dead_events_ = true;
}

void PulseEventLoop::TimeSetDestroy(pa_time_event* event, pa_time_event_destroy_cb_t callback) {
  event->destroy = callback;
}

pa_defer_event* PulseEventLoop::DeferNew(pa_mainloop_api* api, pa_defer_event_cb_t callback,
                                         void* user_data) {
  PulseEventLoop* loop = LoopOf(api);
  loop->defers_.push_back(std::make_unique<pa_defer_event>(pa_defer_event{loop, true, callback, user_data}));
  loop->Interrupt();
  return loop->defers_.back().get();
}

void PulseEventLoop::DeferEnable(pa_defer_event* event, int enabled) {
  event->enabled = enabled != 0;
  if (event->enabled) event->loop->Interrupt();
}

void PulseEventLoop::DeferFree(pa_defer_event* event) {
  event->dead = true;
  event->loop->dead_events_ = true;
}

void PulseEventLoop::DeferSetDestroy(pa_defer_event* event, pa_defer_event_destroy_cb_t callback) {
  event->destroy = callback;
}

void PulseEventLoop::QuitLoop(pa_mainloop_api* api, int /*result*/) { LoopOf(api)->Quit(); }

}  // namespace talven::host
