#pragma once
#include <pulse/context.h>
#include <pulse/thread-mainloop.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace talven::host {

// A connection to the pulse server (PulseAudio's, or PipeWire's) with its own event thread
// (pa_threaded_mainloop). The server is never started on the program's behalf: a desktop without one
// is a desktop without sound. Everything that touches the context or its streams holds the loop's
// lock (Locked), except the callbacks, which run on the loop's thread with the lock held.
class PulseConnection {
 public:
  static constexpr int64_t kReplyTimeoutUs = 5'000'000;  // a server that takes longer is taken as gone

  PulseConnection() = default;
  ~PulseConnection();
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  // Connects and waits until the server has accepted the client; false, with the reason in `why`,
  // when there is no server to reach or it does not answer.
  bool Connect(const char* client_name, std::string& why);

  // Holds the loop's lock for its lifetime.
  class Locked {
   public:
    explicit Locked(PulseConnection& connection);
    ~Locked();
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

   private:
    pa_threaded_mainloop* loop_;
  };

  // With the lock held: waits until `done` says so, the context fails or kReplyTimeoutUs passes;
  // whether `done` came true. Callbacks that change what `done` reads call Signal.
  bool WaitUntil(const std::function<bool()>& done);
  // Wakes WaitUntil; for callbacks.
  void Signal();

  pa_context* Context() const { return context_; }
  // Set from the loop's thread once the context has failed or ended: the server went away.
  bool Failed() const { return failed_.load(std::memory_order_acquire); }
  std::string ErrorText() const;

 private:
  static void OnContextState(pa_context* context, void* user_data);
  static void OnTimeout(pa_mainloop_api* api, pa_time_event* event, const struct timeval* when,
                        void* user_data);

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  std::atomic<bool> failed_{false};
  bool timed_out_ = false;  // only touched with the lock held
};

}  // namespace talven::host
