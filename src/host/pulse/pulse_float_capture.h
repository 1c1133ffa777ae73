#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

struct pa_stream;

namespace talven::host {

class PulseConnection;

// A record stream of the pulse server at full resolution for the station program: 32-bit float, mono,
// at the rate asked (the server converts), read ten times a second whatever pace the server sends
// at (the connection's pacing), so that the event thread wakes ten times a second. Each packet is handed, on
// the event thread, to the receiver with the steady clock's time of its arrival; a hole in the stream comes
// as an empty span with the number of samples missed.
class PulseFloatCapture {
 public:
  using Receiver =
      std::function<void(std::span<const float> samples, int64_t missed_samples, int64_t arrival_us)>;

  PulseFloatCapture();
  ~PulseFloatCapture();
  PulseFloatCapture(const PulseFloatCapture&) = delete;
  PulseFloatCapture& operator=(const PulseFloatCapture&) = delete;

  // Opens the source (empty name: the server's default; else its description or its own name); false,
  // with the reason in `why`, when there is no server or no such source.
  bool Open(const std::string& device_name, double rate_hz, Receiver receiver, std::string& why);
  // Lets go of the stream and the connection: no receiver call comes after it.
  void Close();
  // The server went away or the stream failed: Close, and Open again later.
  bool Lost() const;

 private:
  static void OnReadable(pa_stream* stream, size_t bytes, void* user_data);
  static void OnStreamState(pa_stream* stream, void* user_data);

  std::unique_ptr<PulseConnection> connection_;
  pa_stream* stream_ = nullptr;
  std::atomic<bool> stream_failed_{false};
  Receiver receiver_;
  // On the event thread: for the pacing, what came since the first packet's arrival.
  double rate_hz_ = 0.0;
  int64_t first_arrival_us_ = -1;
  int64_t received_ = 0;
};

}  // namespace talven::host
