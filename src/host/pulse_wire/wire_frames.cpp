/*
 * Puts a descriptor in front of outgoing command payloads and parses received bytes back into
 * frames. NextFrame works on the bytes Feed has gathered and moves the position only past a whole
 * frame, so a partial one stays for a later read.
 */
#include "host/pulse_wire/wire_frames.h"

namespace talven::host::wire {

namespace {

uint32_t BigEndianU32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
         static_cast<uint32_t>(bytes[2]) << 8 | static_cast<uint32_t>(bytes[3]);
}

void PutBigEndianU32(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace

std::vector<uint8_t> CommandFrame(std::span<const uint8_t> payload) {
  std::vector<uint8_t> frame;
  frame.reserve(kDescriptorBytes + payload.size());
  PutBigEndianU32(frame, static_cast<uint32_t>(payload.size()));
  PutBigEndianU32(frame, kCommandChannel);
  PutBigEndianU32(frame, 0);  // offset, high
  PutBigEndianU32(frame, 0);  // offset, low
  PutBigEndianU32(frame, 0);  // flags
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

bool FrameReader::NextFrame(size_t& at, Frame& frame, bool& ok) const {
  if (pending_.size() - at < kDescriptorBytes) return false;
  const uint8_t* descriptor = pending_.data() + at;
  const uint32_t length = BigEndianU32(descriptor);
  // Checked before waiting for the payload, so a bad length ends the stream at once instead of
  // gathering bytes for it.
  if (length == 0 || length > kMaxFrameBytes) {
    ok = false;
    return false;
  }
  if (pending_.size() - at - kDescriptorBytes < length) return false;
  frame.channel = BigEndianU32(descriptor + 4);
  // Joined unsigned, then read as signed: FFFFFFFF and FFFFFFFC give -4, a seek backwards.
  frame.offset = static_cast<int64_t>(static_cast<uint64_t>(BigEndianU32(descriptor + 8)) << 32 |
                                      BigEndianU32(descriptor + 12));
  frame.flags = BigEndianU32(descriptor + 16);
  // Points into the gathered bytes, which Feed erases after its callbacks.
  frame.payload = std::span<const uint8_t>(descriptor + kDescriptorBytes, length);
  at += kDescriptorBytes + length;
  return true;
}

}  // namespace talven::host::wire
