/*
 * Checks how a byte stream is cut into frames, each a 20-byte descriptor and its payload. A stream
 * of three frames is fed to a reader in pieces of various sizes, and the frames handed to the
 * callback must be the same each time. The reader keeps the unfinished part between calls, so
 * pieces have to come in stream order, and a descriptor with a forbidden length makes it refuse.
 */
#include "host/pulse_wire/wire_frames.h"

#include <gtest/gtest.h>

#include <vector>

namespace talven::host::wire {
namespace {

using Bytes = std::vector<uint8_t>;

// Holds its own copy of the payload, so frames can be compared after the callback has returned.
struct SeenFrame {
  uint32_t channel;
  int64_t offset;
  uint32_t flags;
  Bytes payload;
  bool operator==(const SeenFrame&) const = default;
};

Bytes Descriptor(uint32_t length, uint32_t channel, uint64_t offset, uint32_t flags) {
  Bytes bytes;
  // Five words of four bytes, high byte first, with the 64-bit offset split into its upper and
  // lower half: a length of 8 goes out as 0, 0, 0, 8.
  for (const uint32_t word :
       {length, channel, static_cast<uint32_t>(offset >> 32), static_cast<uint32_t>(offset), flags})
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(word >> shift));
  return bytes;
}

// A command, an audio block that seeks 8 bytes ahead, and a one-byte command: what a server sends.
Bytes ThreeFrames() {
  Bytes stream = CommandFrame(Bytes{'L', 0, 0, 0, 2, 'L', 0, 0, 0, 7});
  const Bytes audio = Descriptor(8, 3, 8, 0);
  stream.insert(stream.end(), audio.begin(), audio.end());
  for (uint8_t b = 1; b <= 8; ++b) stream.push_back(b);
  const Bytes last = CommandFrame(Bytes{'N'});
  stream.insert(stream.end(), last.begin(), last.end());
  return stream;
}

const std::vector<SeenFrame> kThreeFramesSeen = {
    {kCommandChannel, 0, 0, {'L', 0, 0, 0, 2, 'L', 0, 0, 0, 7}},
    {3, 8, 0, {1, 2, 3, 4, 5, 6, 7, 8}},
    {kCommandChannel, 0, 0, {'N'}},
};

// The cuts are positions in the stream, in rising order; the stream's end is added as the last
// one. After a refused part nothing more is fed, and `ok` stays false.
std::vector<SeenFrame> FeedInParts(FrameReader& reader, const Bytes& stream, const std::vector<size_t>& cuts,
                                   bool& ok) {
  std::vector<SeenFrame> seen;
  size_t from = 0;
  ok = true;
  std::vector<size_t> ends = cuts;
  ends.push_back(stream.size());
  for (const size_t end : ends) {
    ok = ok &&
         reader.Feed(std::span<const uint8_t>(stream.data() + from, end - from), [&](const Frame& frame) {
           seen.push_back(
               {frame.channel, frame.offset, frame.flags, Bytes(frame.payload.begin(), frame.payload.end())});
         });
    from = end;
  }
  return seen;
}

// A read may end anywhere: in a descriptor, in a payload, between frames; the frames come out whole.
TEST(WireFrames, ReadsSplitAnywhereGiveTheSameFrames) {
  const Bytes stream = ThreeFrames();
  // The cuts at 0 and at the full size make one of the two parts empty, which must change nothing.
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    FrameReader reader;
    bool ok = false;
    EXPECT_EQ(FeedInParts(reader, stream, {cut}, ok), kThreeFramesSeen) << "cut at " << cut;
    EXPECT_TRUE(ok);
    EXPECT_EQ(reader.PendingBytes(), 0U);
  }
  std::vector<size_t> every_byte;
  // One byte at a time, so each descriptor is gathered over 20 calls.
  for (size_t at = 1; at < stream.size(); ++at) every_byte.push_back(at);
  FrameReader reader;
  bool ok = false;
  EXPECT_EQ(FeedInParts(reader, stream, every_byte, ok), kThreeFramesSeen);
}

TEST(WireFrames, ALengthTheProtocolDoesNotAllowStopsTheReading) {
  // One length below and one above the allowed range. Just the descriptor is fed, so the refusal
  // cannot wait for a payload.
  for (const uint32_t length : {0U, kMaxFrameBytes + 1}) {
    FrameReader reader;
    const Bytes stream = Descriptor(length, kCommandChannel, 0, 0);
    EXPECT_FALSE(reader.Feed(stream, [](const Frame&) { FAIL() << "no frame is there"; })) << length;
  }
}

TEST(WireFrames, ACommandFrameIsItsDescriptorAndPayload) {
  // Length 1, the command channel as all ones, then zeros for offset and flags.
  EXPECT_EQ(CommandFrame(Bytes{'N'}),
            (Bytes{0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'N'}));
}

}  // namespace
}  // namespace talven::host::wire
