#include "host/pulse_wire/wire_commands.h"

#include <bit>
#include <optional>

namespace talven::host::wire {

namespace {

// The sample formats by the server's numbers: 32-bit float, little- and big-endian.
constexpr uint8_t kFloat32Le = 5;
constexpr uint8_t kFloat32Be = 6;
constexpr uint8_t kFloat32Native = std::endian::native == std::endian::little ? kFloat32Le : kFloat32Be;
constexpr uint8_t kChannelPositionMono = 0;
// "No index": the stream is named by its source's name, or by nothing for the default.
constexpr uint32_t kNoIndex = 0xFFFFFFFF;

// The reasons of the server's error codes, in the order of its numbers (0 is no error).
constexpr std::array<const char*, 27> kErrorTexts = {
    "OK",
    "Access denied",
    "Unknown command",
    "Invalid argument",
    "Entity exists",
    "No such entity",
    "Connection refused",
    "Protocol error",
    "Timeout",
    "No authentication key",
    "Internal error",
    "Connection terminated",
    "Entity killed",
    "Invalid server",
    "Module initialization failed",
    "Bad state",
    "No data",
    "Incompatible protocol version",
    "Too large",
    "Not supported",
    "Unknown error code",
    "No such extension",
    "Obsolete functionality",
    "Missing implementation",
    "Client forked",
    "Input/Output error",
    "Device or resource busy",
};

TaggedWriter StartCommand(Command command, uint32_t tag) {
  TaggedWriter writer;
  writer.PutU32(static_cast<uint32_t>(command));
  writer.PutU32(tag);
  return writer;
}

}  // namespace

bool ReadCommandHeader(TaggedReader& reader, CommandHeader& header) {
  return reader.GetU32(header.command) && reader.GetU32(header.tag);
}

std::vector<uint8_t> AuthPayload(uint32_t tag, const AuthCookie& cookie) {
  TaggedWriter writer = StartCommand(Command::kAuth, tag);
  writer.PutU32(kProtocolVersion);
  writer.PutArbitrary(cookie);
  return writer.Bytes();
}

std::vector<uint8_t> ClientNamePayload(uint32_t tag, std::string_view application_name) {
  TaggedWriter writer = StartCommand(Command::kSetClientName, tag);
  const std::array<Property, 1> properties = {Property{"application.name", application_name}};
  writer.PutPropertyList(properties);
  return writer.Bytes();
}

std::vector<uint8_t> SourceListPayload(uint32_t tag) {
  return StartCommand(Command::kGetSourceInfoList, tag).Bytes();
}

// The fields of version 13, in order.
std::vector<uint8_t> CreateRecordStreamPayload(uint32_t tag, const RecordStreamRequest& request) {
  TaggedWriter writer = StartCommand(Command::kCreateRecordStream, tag);
  writer.PutSampleSpec(kFloat32Native, 1, request.rate_hz);
  const std::array<uint8_t, 1> mono = {kChannelPositionMono};
  writer.PutChannelMap(mono);
  writer.PutU32(kNoIndex);  // the source by name
  if (request.source_name.empty()) {
    writer.PutNullString();
  } else {
    writer.PutString(request.source_name);
  }
  writer.PutU32(request.max_bytes);
  writer.PutBool(false);  // start corked
  writer.PutU32(request.fragment_bytes);
  // Since version 12: no remap, no remix, fixed format, rate and channels, no move, variable rate.
  // The server converts to what is asked, and may move the stream when its source goes away.
  for (int flag = 0; flag < 7; ++flag) writer.PutBool(false);
  // Since version 13: peak detection, adjust latency (the fragment then sets the source's pace where
  // this stream alone records it), the stream's properties, and no sink input to record directly.
  writer.PutBool(false);
  writer.PutBool(true);
  const std::array<Property, 1> properties = {Property{"media.name", request.stream_name}};
  writer.PutPropertyList(properties);
  writer.PutU32(kNoIndex);
  return writer.Bytes();
}

bool ReadAuthReply(TaggedReader& reader, uint32_t& server_version) {
  if (!reader.GetU32(server_version)) return false;
  server_version &= kProtocolVersionMask;
  return true;
}

// A source at version 13: index, name, description, sample spec, channel map, owner module, volume,
// mute, monitored sink's index and name, latency, driver, flags, properties, configured latency.
bool ReadSourceList(TaggedReader& reader, std::vector<PulseSource>& sources) {
  constexpr size_t kFieldsAfterDescription = 12;
  while (!reader.AtEnd()) {
    uint32_t index = 0;
    std::optional<std::string> name;
    std::optional<std::string> description;
    if (!reader.GetU32(index) || !reader.GetString(name) || !reader.GetString(description) ||
        !reader.Skip(kFieldsAfterDescription))
      return false;
    sources.push_back(PulseSource{name.value_or(""), description.value_or("")});
  }
  return true;
}

bool ReadRecordStreamReply(TaggedReader& reader, uint32_t& channel) {
  // The rest (the stream's index, its buffer and format, its source) this program does not need.
  return reader.GetU32(channel);
}

std::string ErrorReplyText(TaggedReader& reader) {
  uint32_t code = 0;
  if (!reader.GetU32(code) || code >= kErrorTexts.size()) return "Unknown error code";
  return kErrorTexts[code];
}

}  // namespace talven::host::wire
