#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/pulse_wire/read_samples.h"
#include "host/pulse_wire/wire_frames.h"
#include "host/pulse_wire/wire_socket.h"

namespace talven::host::wire {

// A record stream of the sound server, spoken to over its native protocol with no library and no
// thread: 32-bit float, mono, at the rate asked (the server converts). The caller reads it when it
// wants its samples, a few times a second; the server keeps what comes meanwhile in the socket and
// in its queue for the stream.
class WireCapture {
 public:
  using Receiver = SampleReceiver;

  WireCapture() = default;
  WireCapture(const WireCapture&) = delete;
  WireCapture& operator=(const WireCapture&) = delete;

  // Opens the source (empty name: the server's default; else its description or its own name); false,
  // with the reason in `why`, when there is no server or no such source.
  bool Open(const std::string& device_name, double rate_hz, std::string& why);
  void Close();
  // The server went away, or dropped the stream: Close, and Open again later.
  bool Lost() const { return !socket_.IsOpen() || lost_; }
  // Reads everything the server has sent since the last call and hands it to the receiver.
  void Read(const Receiver& receiver);

 private:
  using Clock = std::chrono::steady_clock;

  // Sends a request and waits for its reply; the reply's values (after its header) in `reply`, or
  // false with the server's reason (or the lack of an answer) in `why`.
  bool Exchange(const std::vector<uint8_t>& payload, bool with_credentials, std::vector<uint8_t>& reply,
                std::string& why);
  // Reads until nothing more is waiting; the bytes that came.
  size_t ReadWaiting();
  void OnFrame(const Frame& frame);
  void OnCommand(std::span<const uint8_t> payload);
  void OnAudio(const Frame& frame);

  WireSocket socket_;
  FrameReader frames_;
  std::vector<uint8_t> read_buffer_;
  bool lost_ = false;
  double rate_hz_ = 0.0;
  uint32_t next_tag_ = 0;
  // The reply being waited for, by its tag.
  uint32_t awaited_tag_ = 0;
  std::optional<std::vector<uint8_t>> awaited_reply_;
  std::string awaited_error_;
  // While the stream is asked for: its reply names the channel its audio comes on.
  bool awaiting_stream_ = false;
  std::optional<uint32_t> stream_channel_;

  ReadSamples samples_;
  Clock::time_point last_read_;
};

}  // namespace talven::host::wire
