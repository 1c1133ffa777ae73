#include "host/pulse/pulse_connection.h"

#include <pthread.h>
#include <pulse/error.h>
#include <pulse/rtclock.h>

#include <algorithm>

namespace talven::host {

namespace {
constexpr const char* kThreadName = "pulse-capture";
}  // namespace

PulseConnection::~PulseConnection() {
  if (loop_ == nullptr) return;
  if (thread_.joinable()) {
    Locked locked(*this);
    if (context_ != nullptr) {
      pa_context_set_state_callback(context_, nullptr, nullptr);
      pa_context_disconnect(context_);
      pa_context_unref(context_);
      context_ = nullptr;
    }
    pa_mainloop_quit(loop_, 0);
  }
  if (thread_.joinable()) thread_.join();
  pa_mainloop_free(loop_);
}

bool PulseConnection::Connect(const char* client_name, std::string& why) {
  loop_ = pa_mainloop_new();
  if (loop_ == nullptr) {
    why = "the sound server's client could not be set up";
    return false;
  }
  pa_mainloop_set_poll_func(loop_, &PulseConnection::Poll, this);
  thread_ = std::thread([this] { Run(); });
  Locked locked(*this);
  context_ = pa_context_new(pa_mainloop_get_api(loop_), client_name);
  if (context_ == nullptr) {
    why = "the sound server's client could not be set up";
    return false;
  }
  pa_context_set_state_callback(context_, &PulseConnection::OnContextState, this);
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
      !WaitUntil(locked, [this] { return pa_context_get_state(context_) == PA_CONTEXT_READY; })) {
    why = "no sound server could be reached (" + ErrorText() + ")";
    return false;
  }
  return true;
}

void PulseConnection::Run() {
  pthread_setname_np(pthread_self(), kThreadName);
  std::unique_lock<std::mutex> lock(mutex_);
  thread_lock_ = &lock;
  while (pa_mainloop_iterate(loop_, 1, nullptr) >= 0) {
  }
  // Asked to quit, or the loop broke down: either way nothing more comes from the server.
  failed_.store(true, std::memory_order_release);
  Signal();
  thread_lock_ = nullptr;
}

int PulseConnection::Poll(pollfd* fds, unsigned long count, int timeout_ms, void* user_data) {
  return static_cast<PulseConnection*>(user_data)->PacedPoll(fds, count, timeout_ms);
}

int PulseConnection::PacedPoll(pollfd* fds, unsigned long count, int timeout_ms) {
  std::unique_lock<std::mutex>& lock = *thread_lock_;
  const Clock::time_point start = Clock::now();
  if (pace_until_ > start && !pacing_interrupted_) {
    Clock::time_point until = pace_until_;
    if (timeout_ms >= 0) until = std::min(until, start + std::chrono::milliseconds(timeout_ms));
    wake_paced_.wait_until(lock, until, [this] { return pacing_interrupted_; });
    if (timeout_ms >= 0) {
      const auto waited_ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
      timeout_ms = std::max(0, timeout_ms - static_cast<int>(waited_ms));
    }
  }
  pacing_interrupted_ = false;
  lock.unlock();
  const int result = ::poll(fds, count, timeout_ms);
  lock.lock();
  return result;
}

PulseConnection::Locked::Locked(PulseConnection& connection) : lock_(connection.mutex_) {
  connection.pacing_interrupted_ = true;
  connection.wake_paced_.notify_all();
}

bool PulseConnection::WaitUntil(Locked& locked, const std::function<bool()>& done) {
  timed_out_ = false;
  pa_time_event* timer =
      pa_context_rttime_new(context_, pa_rtclock_now() + kReplyTimeoutUs, &PulseConnection::OnTimeout, this);
  bool ok = done();
  while (!ok && !Failed() && !timed_out_) {
    changed_.wait(locked.lock_);
    ok = done();
  }
  if (timer != nullptr) pa_mainloop_get_api(loop_)->time_free(timer);
  return ok;
}

std::string PulseConnection::ErrorText() const {
  if (timed_out_) return "no answer";
  return pa_strerror(pa_context_errno(context_));
}

void PulseConnection::OnContextState(pa_context* context, void* user_data) {
  auto* self = static_cast<PulseConnection*>(user_data);
  const pa_context_state_t state = pa_context_get_state(context);
  if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) {
    self->failed_.store(true, std::memory_order_release);
  }
  self->Signal();
}

void PulseConnection::OnTimeout(pa_mainloop_api* /*api*/, pa_time_event* /*event*/,
                                const struct timeval* /*when*/, void* user_data) {
  auto* self = static_cast<PulseConnection*>(user_data);
  self->timed_out_ = true;
  self->Signal();
}

}  // namespace talven::host
