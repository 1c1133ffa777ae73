#pragma once
#include <pulse/context.h>
#include <pulse/stream.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "host/pulse/pulse_event_loop.h"

namespace talven::host {

// A connection to the pulse server (PulseAudio's, or PipeWire's) with its own event thread. The server
// is never started on the program's behalf: a desktop without one is a desktop without sound.
// Everything that touches the context or its streams holds the lock (Locked), except the callbacks,
// which run on the event thread with the lock held.
// The thread runs PulseEventLoop as pa_threaded_mainloop runs its loop (the lock released only while
// it waits), with one addition: a callback may pace it (PaceUntil), so that it does not look at the
// server's messages again before a given time. The server sends a capture stream's samples as its
// source produces them, often every few milliseconds whatever the client asks; reading them in one go
// when they are needed costs one wake-up instead of several.
class PulseConnection {
 public:
  using Clock = PulseEventLoop::Clock;
  static constexpr int64_t kReplyTimeoutUs = 5'000'000;  // a server that takes longer is taken as gone

  PulseConnection() = default;
  ~PulseConnection();
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  // Connects and waits until the server has accepted the client; false, with the reason in `why`,
  // when there is no server to reach or it does not answer.
  bool Connect(const char* client_name, std::string& why);

  // Holds the lock for its lifetime; a paced thread is woken, so what is asked is sent at once.
  class Locked {
   public:
    explicit Locked(PulseConnection& connection);
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

   private:
    friend class PulseConnection;
    std::unique_lock<std::mutex> lock_;
  };

  // With the lock held: waits until `done` says so, the context fails or kReplyTimeoutUs passes;
  // whether `done` came true. Callbacks that change what `done` reads call Signal.
  bool WaitUntil(Locked& locked, const std::function<bool()>& done);
  // Wakes WaitUntil; for callbacks.
  void Signal() { changed_.notify_all(); }

  // For callbacks: the thread polls the server's messages no sooner than `until` (and no later than
  // a timer of the loop asks); a time in the past lifts the pacing.
  void PaceUntil(Clock::time_point until) { loop_.PaceUntil(until); }
  // From any thread but the event thread: runs `needed` with the lock held and, when it says so,
  // makes a paced thread look at the server's messages now. Unlike Locked, leaves the pacing alone
  // otherwise.
  void InterruptPacingIf(const std::function<bool()>& needed);

  pa_context* Context() const { return context_; }
  // Set from the event thread once the context has failed or ended: the server went away.
  bool Failed() const { return failed_.load(std::memory_order_acquire); }
  std::string ErrorText() const;

 private:
  void Run();
  static void OnContextState(pa_context* context, void* user_data);
  static void OnTimeout(pa_mainloop_api* api, pa_time_event* event, const struct timeval* when,
                        void* user_data);

  PulseEventLoop loop_;
  pa_context* context_ = nullptr;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;  // what WaitUntil waits for
  std::atomic<bool> failed_{false};
  bool timed_out_ = false;
};

// Disconnects and releases a capture's `stream` (left null) under the connection's lock, its callbacks
// taken off first, so that none of them runs after.
void ReleaseStream(PulseConnection& connection, pa_stream*& stream);

}  // namespace talven::host
