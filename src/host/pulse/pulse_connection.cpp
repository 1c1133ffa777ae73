#include "host/pulse/pulse_connection.h"

#include <pulse/error.h>
#include <pulse/rtclock.h>

namespace talven::host {

PulseConnection::~PulseConnection() {
  if (loop_ == nullptr) return;
  pa_threaded_mainloop_lock(loop_);
  if (context_ != nullptr) {
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
  }
  pa_threaded_mainloop_unlock(loop_);
  pa_threaded_mainloop_stop(loop_);
  pa_threaded_mainloop_free(loop_);
}

bool PulseConnection::Connect(const char* client_name, std::string& why) {
  loop_ = pa_threaded_mainloop_new();
  if (loop_ == nullptr || pa_threaded_mainloop_start(loop_) < 0) {
    why = "the sound server's client could not start its thread";
    return false;
  }
  Locked lock(*this);
  context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), client_name);
  if (context_ == nullptr) {
    why = "the sound server's client could not be set up";
    return false;
  }
  pa_context_set_state_callback(context_, &PulseConnection::OnContextState, this);
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    why = "no sound server could be reached (" + ErrorText() + ")";
    return false;
  }
  if (!WaitUntil([this] { return pa_context_get_state(context_) == PA_CONTEXT_READY; })) {
    why = "no sound server could be reached (" + ErrorText() + ")";
    return false;
  }
  return true;
}

PulseConnection::Locked::Locked(PulseConnection& connection) : loop_(connection.loop_) {
  pa_threaded_mainloop_lock(loop_);
}

PulseConnection::Locked::~Locked() { pa_threaded_mainloop_unlock(loop_); }

bool PulseConnection::WaitUntil(const std::function<bool()>& done) {
  timed_out_ = false;
  pa_time_event* timer =
      pa_context_rttime_new(context_, pa_rtclock_now() + kReplyTimeoutUs, &PulseConnection::OnTimeout, this);
  bool ok = done();
  while (!ok && !Failed() && !timed_out_) {
    pa_threaded_mainloop_wait(loop_);
    ok = done();
  }
  if (timer != nullptr) pa_threaded_mainloop_get_api(loop_)->time_free(timer);
  return ok;
}

void PulseConnection::Signal() { pa_threaded_mainloop_signal(loop_, 0); }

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

void PulseConnection::OnTimeout(pa_mainloop_api* /*api*/, pa_time_event* /*event*/, const struct timeval* /*when*/,
                                void* user_data) {
  auto* self = static_cast<PulseConnection*>(user_data);
  self->timed_out_ = true;
  self->Signal();
}

}  // namespace talven::host
