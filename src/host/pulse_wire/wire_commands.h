#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/pulse_names/pulse_source_names.h"
#include "host/pulse_wire/tagged_values.h"

namespace talven::host::wire {

// The protocol version this client declares, and so the field lists it writes and reads: version 13
// is the first with property lists (the client's name, the stream's) and ADJUST_LATENCY, all a record
// stream needs; PulseAudio and pipewire-pulse both speak every version from 8 up, each answering in
// the fields of the version the client declared. Memory shared with the server needs a flag in the
// version, which this client never sets: audio comes inline in the socket.
inline constexpr uint32_t kProtocolVersion = 13;
inline constexpr uint32_t kProtocolVersionMask = 0x0000FFFF;
inline constexpr size_t kCookieBytes = 256;
using AuthCookie = std::array<uint8_t, kCookieBytes>;

// The commands this client sends or reads; the server's others are ignored.
enum class Command : uint32_t {
  kError = 0,
  kReply = 2,
  kCreateRecordStream = 5,
  kAuth = 8,
  kSetClientName = 9,
  kGetSourceInfoList = 24,
  kRecordStreamKilled = 65,
};

// Every command and reply starts with these two values.
struct CommandHeader {
  uint32_t command = 0;
  uint32_t tag = 0;
};
bool ReadCommandHeader(TaggedReader& reader, CommandHeader& header);

// What this program asks of a record stream.
struct RecordStreamRequest {
  std::string source_name;  // empty: the server's default source
  uint32_t rate_hz = 0;     // float32 samples, native-endian, mono, at this rate
  uint32_t max_bytes = 0;   // the server's queue for the stream
  uint32_t fragment_bytes = 0;
  std::string stream_name;
};

// The payloads of the requests, tagged `tag` for their replies.
std::vector<uint8_t> AuthPayload(uint32_t tag, const AuthCookie& cookie);
std::vector<uint8_t> ClientNamePayload(uint32_t tag, std::string_view application_name);
std::vector<uint8_t> SourceListPayload(uint32_t tag);
std::vector<uint8_t> CreateRecordStreamPayload(uint32_t tag, const RecordStreamRequest& request);

// The replies, read after their header. False when the reply is not of this form.
bool ReadAuthReply(TaggedReader& reader, uint32_t& server_version);
// The sources of a source list reply, each by its own name and its description.
bool ReadSourceList(TaggedReader& reader, std::vector<PulseSource>& sources);
// The channel the stream's audio comes on.
bool ReadRecordStreamReply(TaggedReader& reader, uint32_t& channel);
// An error reply's reason, as the server's own clients word it.
std::string ErrorReplyText(TaggedReader& reader);

}  // namespace talven::host::wire
