#include "host/pulse_wire/wire_capture.h"

#include <unistd.h>

#include "host/pulse_names/pulse_source_names.h"
#include "host/pulse_wire/wire_commands.h"
#include "host/pulse_wire/wire_server_address.h"

namespace talven::host::wire {

namespace {

constexpr const char* kClientName = "talgrab";
constexpr const char* kStreamName = "station capture";
// A reply that does not come within this is taken as a server that hung: the program waits for it
// to come back rather than hanging too.
constexpr int kReplyTimeoutMs = 5000;
// The server's queue for the stream: far more than the caller leaves between reads, so that a late
// read loses nothing.
constexpr double kQueueSeconds = 2.0;
// Where this stream alone sets its source's pace (ADJUST_LATENCY), the server sends a block this
// long; where another client sets it, blocks come at that client's pace whatever this asks.
constexpr double kFragmentSeconds = 0.1;
// A read takes this much at a time: more than the server's socket holds.
constexpr size_t kReadBytes = 128 * 1024;
// The server's socket may hold less than a quarter second of small blocks (175 ms of 4 ms ones): a
// read that falls short of the time since the last one by more than a block and this slack is
// behind, and waits this long for the server to fill the socket again, at most this often.
constexpr int kRefillWaitMs = 10;
constexpr int kMostRefills = 16;
constexpr double kSlackSeconds = 0.01;
// The server's seek mode for a block that follows on from the last.
constexpr uint32_t kSeekRelative = 0;

std::string ShownName(const std::string& device_name) {
  return device_name.empty() ? "the default capture device" : "capture device '" + device_name + "'";
}

int64_t MicrosecondsOf(std::chrono::steady_clock::time_point time) {
  return std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
}

}  // namespace

bool WireCapture::Open(const std::string& device_name, double rate_hz, std::string& why) {
  Close();
  rate_hz_ = rate_hz;
  const Environment environment = ProcessEnvironment();
  std::string reason;
  const std::optional<std::string> path = ServerSocketPath(environment, getuid(), reason);
  if (path && !socket_.Connect(*path, reason)) reason = *path + ": " + reason;
  if (!socket_.IsOpen()) {
    why = "no sound server could be reached (" + reason + ")";
    return false;
  }
  std::vector<uint8_t> reply;
  uint32_t server_version = 0;
  if (!Exchange(AuthPayload(++next_tag_, ReadAuthCookie(environment)), true, reply, reason)) {
    why = "no sound server could be reached (" + reason + ")";
    Close();
    return false;
  }
  TaggedReader auth_reply(reply);
  if (!ReadAuthReply(auth_reply, server_version) || server_version < kProtocolVersion) {
    why = "no sound server could be reached (Incompatible protocol version)";
    Close();
    return false;
  }
  std::string source_name;
  bool ready = Exchange(ClientNamePayload(++next_tag_, kClientName), false, reply, reason);
  if (ready && !device_name.empty()) {
    std::vector<PulseSource> sources;
    bool listed = Exchange(SourceListPayload(++next_tag_), false, reply, reason);
    TaggedReader list(reply);
    if (listed && !ReadSourceList(list, sources)) {
      listed = false;
      reason = "Protocol error";
    }
    if (!listed) {
      why = "the sound server did not list its sources (" + reason + ")";
      Close();
      return false;
    }
    const std::optional<std::string> found = FindPulseSource(sources, device_name);
    if (!found) {
      why = ShownName(device_name) + " cannot be opened (the sound server has no such source)";
      Close();
      return false;
    }
    source_name = *found;
  }
  if (ready) {
    RecordStreamRequest request;
    request.source_name = source_name;
    request.rate_hz = static_cast<uint32_t>(rate_hz);
    request.max_bytes = static_cast<uint32_t>(kQueueSeconds * rate_hz) * sizeof(float);
    request.fragment_bytes = static_cast<uint32_t>(kFragmentSeconds * rate_hz) * sizeof(float);
    request.stream_name = kStreamName;
    awaiting_stream_ = true;
    ready = Exchange(CreateRecordStreamPayload(++next_tag_, request), false, reply, reason);
    awaiting_stream_ = false;
    if (ready && !stream_channel_) {
      ready = false;
      reason = "Protocol error";
    }
  }
  if (!ready) {
    why = ShownName(device_name) + " cannot be opened (" + reason + ")";
    Close();
    return false;
  }
  last_read_ = Clock::now();
  return true;
}

void WireCapture::Close() {
  // Closing the socket is all the server needs: it drops the client's streams with it.
  socket_.Close();
  frames_ = FrameReader();
  lost_ = false;
  stream_channel_.reset();
  samples_.Reset();
}

bool WireCapture::Exchange(const std::vector<uint8_t>& payload, bool with_credentials,
                           std::vector<uint8_t>& reply, std::string& why) {
  TaggedReader header_reader(payload);
  CommandHeader header;
  ReadCommandHeader(header_reader, header);
  awaited_tag_ = header.tag;
  awaited_reply_.reset();
  awaited_error_.clear();
  if (!socket_.Send(CommandFrame(payload), with_credentials, kReplyTimeoutMs)) {
    why = "Connection terminated";
    return false;
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(kReplyTimeoutMs);
  while (!awaited_reply_ && awaited_error_.empty() && !Lost()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0 || !socket_.WaitReadable(static_cast<int>(left.count()))) {
      why = "no answer";
      return false;
    }
    ReadWaiting();
  }
  if (awaited_reply_) {
    reply = std::move(*awaited_reply_);
    awaited_reply_.reset();
    return true;
  }
  why = awaited_error_.empty() ? "Connection terminated" : awaited_error_;
  return false;
}

size_t WireCapture::ReadWaiting() {
  read_buffer_.resize(kReadBytes);
  size_t total = 0;
  while (!Lost()) {
    size_t count = 0;
    const WireSocket::ReadResult result = socket_.ReadSome(read_buffer_, count);
    if (result == WireSocket::ReadResult::kNothing) break;
    if (result == WireSocket::ReadResult::kClosed) {
      lost_ = true;
      break;
    }
    total += count;
    if (!frames_.Feed(std::span<const uint8_t>(read_buffer_.data(), count),
                      [this](const Frame& frame) { OnFrame(frame); }))
      lost_ = true;
  }
  return total;
}

void WireCapture::OnFrame(const Frame& frame) {
  if (frame.channel == kCommandChannel) {
    OnCommand(frame.payload);
  } else if (stream_channel_ && frame.channel == *stream_channel_) {
    OnAudio(frame);
  }
  // Blocks of another channel cannot come: this client has one stream.
}

void WireCapture::OnCommand(std::span<const uint8_t> payload) {
  TaggedReader reader(payload);
  CommandHeader header;
  if (!ReadCommandHeader(reader, header)) {
    lost_ = true;
    return;
  }
  const auto command = static_cast<Command>(header.command);
  if ((command == Command::kReply || command == Command::kError) && header.tag == awaited_tag_) {
    if (command == Command::kReply) {
      const auto rest = payload.subspan(payload.size() - reader.RemainingBytes());
      awaited_reply_.emplace(rest.begin(), rest.end());
      // The stream's first blocks may come in the same read as its reply: they are its from here on.
      TaggedReader created(rest);
      uint32_t channel = 0;
      if (awaiting_stream_ && ReadRecordStreamReply(created, channel)) stream_channel_ = channel;
    } else {
      awaited_error_ = ErrorReplyText(reader);
    }
    return;
  }
  uint32_t channel = 0;
  if (command == Command::kRecordStreamKilled && reader.GetU32(channel) && stream_channel_ &&
      channel == *stream_channel_)
    lost_ = true;
  // Everything else (the stream suspended or moved, and the like) changes nothing for the reader.
}

void WireCapture::OnAudio(const Frame& frame) {
  if ((frame.flags & kSharedMemoryMask) != 0) {
    lost_ = true;  // a block in shared memory was never asked for
    return;
  }
  // A block that seeks ahead of where the last one ended: the samples between were lost.
  const bool skips = (frame.flags & kSeekModeMask) == kSeekRelative && frame.offset > 0;
  samples_.AddBlock(frame.payload, skips ? frame.offset / static_cast<int64_t>(sizeof(float)) : 0);
}

void WireCapture::Read(const Receiver& receiver) {
  if (Lost()) return;
  ReadWaiting();
  auto last_arrival = Clock::now();
  // Where the server sends small blocks, the socket may hold less than the time since the last read:
  // the rest waits in the server, which fills the socket again as soon as it has room.
  for (int refill = 0; refill < kMostRefills && !Lost(); ++refill) {
    const double wanted_s = std::chrono::duration<double>(last_arrival - last_read_).count();
    const double block_s = static_cast<double>(samples_.LargestBlock()) / rate_hz_;
    if (static_cast<double>(samples_.Count()) / rate_hz_ + block_s + kSlackSeconds >= wanted_s) break;
    if (!socket_.WaitReadable(kRefillWaitMs)) break;
    const size_t before = samples_.Count();
    ReadWaiting();
    last_arrival = Clock::now();
    // A block or two at a time: the server has nothing queued, it is sending as its source goes.
    if (static_cast<double>(samples_.Count() - before) < 2.0 * static_cast<double>(samples_.LargestBlock()))
      break;
  }
  last_read_ = last_arrival;
  samples_.HandOn(MicrosecondsOf(last_arrival), rate_hz_, receiver);
}

}  // namespace talven::host::wire
