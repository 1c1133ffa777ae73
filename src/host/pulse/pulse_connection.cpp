/*
 * Runs one libpulse context on an event thread and lets other threads wait for its answers.
 * Connect starts the thread and waits through WaitUntil until the server accepts; callbacks on the
 * event thread record what happened and call Signal, which makes a waiter check its condition
 * again. One mutex guards the loop, the context and its streams, and the event thread gives it up
 * only while it waits. On destruction the context is ended first, then the loop is told to quit
 * and the thread is joined.
 */
#include "host/pulse/pulse_connection.h"

#include <pthread.h>
#include <pulse/error.h>
#include <pulse/rtclock.h>

namespace talven::host {

namespace {
// Linux allows a thread name 15 characters; this one has 13.
constexpr const char* kThreadName = "pulse-capture";
}  // namespace

PulseConnection::~PulseConnection() {
  if (thread_.joinable()) {
    Locked locked(*this);
    if (context_ != nullptr) {
      pa_context_set_state_callback(context_, nullptr, nullptr);
      pa_context_disconnect(context_);
      pa_context_unref(context_);
      context_ = nullptr;
    }
    loop_.Quit();
  }
  // Joined only after the lock is released: the event thread needs it to come back from its poll
  // and see the quit, so a join inside the block above would wait forever.
  if (thread_.joinable()) thread_.join();
}

bool PulseConnection::Connect(const char* client_name, std::string& why) {
  if (!loop_.Valid()) {
    why = "the sound server's client could not be set up";
    return false;
  }
  thread_ = std::thread([this] { Run(); });
  Locked locked(*this);
  context_ = pa_context_new(loop_.Api(), client_name);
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
  loop_.Run(lock);
  // Asked to quit: nothing more comes from the server.
  failed_.store(true, std::memory_order_release);
  Signal();
}

// The mutex is taken before Interrupt, which reads and changes loop state that it guards.
PulseConnection::Locked::Locked(PulseConnection& connection) : lock_(connection.mutex_) {
  connection.loop_.Interrupt();
}

void PulseConnection::InterruptPacingIf(const std::function<bool()>& needed) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (needed()) loop_.Interrupt();
}

bool PulseConnection::WaitUntil(Locked& locked, const std::function<bool()>& done) {
  timed_out_ = false;
  pa_time_event* timer =
      pa_context_rttime_new(context_, pa_rtclock_now() + kReplyTimeoutUs, &PulseConnection::OnTimeout, this);
  // Checked before the first wait, since the condition may hold already and no further Signal need
  // come. The wait below releases the mutex, which lets the event thread run the callbacks.
  bool ok = done();
  while (!ok && !Failed() && !timed_out_) {
    changed_.wait(locked.lock_);
    ok = done();
  }
  if (timer != nullptr) loop_.Api()->time_free(timer);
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

void ReleaseStream(PulseConnection& connection, pa_stream*& stream) {
  PulseConnection::Locked locked(connection);
  if (stream == nullptr) return;
  pa_stream_set_state_callback(stream, nullptr, nullptr);
  pa_stream_set_read_callback(stream, nullptr, nullptr);
  pa_stream_disconnect(stream);
  pa_stream_unref(stream);
  stream = nullptr;
}

}  // namespace talven::host
