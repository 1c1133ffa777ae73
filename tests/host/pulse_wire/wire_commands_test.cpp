/*
 * Checks the command payloads built from tagged values: the source list and error replies that
 * come from the server, and the record stream request that goes to it. Replies are put together by
 * hand in field order and given to the parsers, while the request is built by the code and taken
 * apart again with a reader. Fields have no names on the wire, so each test depends on their exact
 * order and number.
 */
#include "host/pulse_wire/wire_commands.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

namespace talven::host::wire {
namespace {

using Bytes = std::vector<uint8_t>;

void Append(Bytes& bytes, const Bytes& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }

// One source of a version-13 source list, its fields in the server's order.
Bytes Source(uint32_t index, const char* name, const char* description, const char* monitored_sink) {
  // Three writers with raw bytes between them: the volumes and the two latencies are spliced in at
  // their places in the field order.
  TaggedWriter head;
  head.PutU32(index);
  head.PutString(name);
  // A source without a description sends a null string here, not an empty one, and the parser has
  // to accept both forms.
  if (description != nullptr) {
    head.PutString(description);
  } else {
    head.PutNullString();
  }
  head.PutSampleSpec(3, 2, 48000);
  const std::array<uint8_t, 2> stereo = {1, 2};
  head.PutChannelMap(stereo);
  head.PutU32(7);  // owner module
  Bytes bytes = head.Bytes();
  Append(bytes, {'v', 2, 0, 1, 0, 0, 0, 1, 0, 0});  // volume, two channels
  TaggedWriter middle;
  middle.PutBool(false);  // mute
  // All ones is the index sent when the source monitors no sink; the null string after it goes
  // with that.
  middle.PutU32(monitored_sink != nullptr ? 1 : 0xFFFFFFFF);
  if (monitored_sink != nullptr) {
    middle.PutString(monitored_sink);
  } else {
    middle.PutNullString();
  }
  Append(bytes, middle.Bytes());
  Append(bytes, {'U', 0, 0, 0, 0, 0, 0, 0x27, 0x10});  // latency
  TaggedWriter tail;
  tail.PutString("module-null-sink.c");
  tail.PutU32(0x22);  // flags
  // A null pointer cannot be made into a string, so a source without a description gets an empty
  // property instead.
  const std::array<Property, 2> properties = {Property{"device.description", description ? description : ""},
                                              Property{"device.class", "monitor"}};
  tail.PutPropertyList(properties);
  Append(bytes, tail.Bytes());
  Append(bytes, {'U', 0, 0, 0, 0, 0, 0, 0x4E, 0x20});  // configured latency
  return bytes;
}

TEST(WireCommands, ASourceListGivesEachSourceByNameAndDescription) {
  Bytes reply = Source(0, "vsink.monitor", "Monitor of Null Output", "vsink");
  Append(reply, Source(1, "alsa_input.usb-mic", nullptr, nullptr));

  TaggedReader reader(reply);
  std::vector<PulseSource> sources;
  // Nothing in the reply tells how many sources follow: the parser goes on until the message is
  // used up.
  ASSERT_TRUE(ReadSourceList(reader, sources));
  ASSERT_EQ(sources.size(), 2U);
  EXPECT_EQ(sources[0].name, "vsink.monitor");
  EXPECT_EQ(sources[0].description, "Monitor of Null Output");
  EXPECT_EQ(sources[1].name, "alsa_input.usb-mic");
  EXPECT_EQ(sources[1].description, "");

  // A list cut anywhere inside a source is not a list.
  for (const size_t cut : {reply.size() - 1, reply.size() / 2 + 3, size_t{5}}) {
    // The cut at 5 falls right after the first index, between two values, so each value read is
    // whole and it is the source that is incomplete.
    const Bytes part(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(cut));
    TaggedReader short_reader(part);
    std::vector<PulseSource> some;
    EXPECT_FALSE(ReadSourceList(short_reader, some)) << cut;
  }
  TaggedReader empty(Bytes{});
  // No bytes at all make a list of no sources; running out is a failure just when a source has
  // been begun.
  EXPECT_TRUE(ReadSourceList(empty, sources));
}

// The server reads exactly version 13's fields and refuses a request with one more or one less.
TEST(WireCommands, ARecordStreamRequestHasVersion13sFields) {
  RecordStreamRequest request;
  request.rate_hz = 48000;
  request.max_bytes = 384000;
  request.fragment_bytes = 19200;
  request.stream_name = "station capture";
  // The same request without and with a source name, as the two are sent differently.
  for (const std::string source : {"", "vsink.monitor"}) {
    request.source_name = source;
    const Bytes payload = CreateRecordStreamPayload(9, request);
    TaggedReader reader(payload);
    CommandHeader header;
    ASSERT_TRUE(ReadCommandHeader(reader, header));
    EXPECT_EQ(header.command, static_cast<uint32_t>(Command::kCreateRecordStream));
    EXPECT_EQ(header.tag, 9U);
    const size_t spec_at = payload.size() - reader.RemainingBytes();
    // Samples travel in the machine's own byte order, so the format number depends on it: 5 on
    // little-endian, 6 on big-endian.
    const uint8_t float32 = std::endian::native == std::endian::little ? 5 : 6;
    EXPECT_EQ(Bytes(payload.begin() + static_cast<std::ptrdiff_t>(spec_at),
                    payload.begin() + static_cast<std::ptrdiff_t>(spec_at + 10)),
              (Bytes{'a', float32, 1, 0, 0, 0xBB, 0x80, 'm', 1, 0}));
    // Steps over the spec and the map just compared, to reach the source index.
    ASSERT_TRUE(reader.Skip(2));
    uint32_t index = 0;
    std::optional<std::string> name;
    uint32_t max_bytes = 0;
    ASSERT_TRUE(reader.GetU32(index) && reader.GetString(name) && reader.GetU32(max_bytes));
    // All ones means that the index chooses nothing, which leaves the choice to the name.
    EXPECT_EQ(index, 0xFFFFFFFFU);
    EXPECT_EQ(name.value_or(""), source);
    // The line before cannot tell a null string from an empty one, since value_or turns both into
    // "". With no source asked for, the name has to be null.
    EXPECT_EQ(name.has_value(), !source.empty());
    EXPECT_EQ(max_bytes, 384000U);
    // Corked, the fragment, seven flags, peak detection, adjust latency, properties, direct input.
    ASSERT_TRUE(reader.Skip(13));
    // Together with the exact count skipped, this pins the number of fields: one too few fails the
    // skip, one too many leaves bytes behind.
    EXPECT_TRUE(reader.AtEnd());
  }
}

TEST(WireCommands, AnErrorReplyGivesTheServersReason) {
  // The reader starts at the error code, with no command header before it. 99 stands for a code
  // without a text of its own, which gets the general one.
  for (const auto& [code, text] :
       std::vector<std::pair<uint32_t, std::string>>{{1, "Access denied"},
                                                     {5, "No such entity"},
                                                     {17, "Incompatible protocol version"},
                                                     {99, "Unknown error code"}}) {
    TaggedWriter writer;
    writer.PutU32(code);
    TaggedReader reader(writer.Bytes());
    EXPECT_EQ(ErrorReplyText(reader), text);
  }
}

}  // namespace
}  // namespace talven::host::wire
