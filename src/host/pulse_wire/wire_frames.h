#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace talven::host::wire {

// Every message on the socket is a frame: a 20-byte descriptor (payload length, channel, offset high
// and low, flags; each 4 bytes big-endian) and the payload. Commands go on the command channel; audio
// comes on the channel the server gave the stream, its offset a seek from where the last block ended.
inline constexpr size_t kDescriptorBytes = 20;
inline constexpr uint32_t kCommandChannel = 0xFFFFFFFF;
// The largest frame the server itself accepts: anything larger is not the protocol.
inline constexpr uint32_t kMaxFrameBytes = 16U * 1024U * 1024U;
// Flags: the low byte is the seek mode of an audio block; the high byte marks blocks in shared
// memory, which this client never asks for.
inline constexpr uint32_t kSeekModeMask = 0x000000FF;
inline constexpr uint32_t kSharedMemoryMask = 0xFF000000;

struct Frame {
  uint32_t channel = 0;
  int64_t offset = 0;
  uint32_t flags = 0;
  std::span<const uint8_t> payload;
};

// A command frame around its payload.
std::vector<uint8_t> CommandFrame(std::span<const uint8_t> payload);

// Cuts what the socket gives into frames: a read may end anywhere, in a descriptor or a payload, and
// the rest of that frame comes with a later read.
class FrameReader {
 public:
  // Adds the bytes read and hands each frame now complete to `on_frame`, in order; the payload is
  // valid only during the call. False, at the first, when a descriptor gives a length the protocol
  // does not allow (the stream is then not frames, and the connection is to be dropped).
  template <typename OnFrame>
  bool Feed(std::span<const uint8_t> bytes, OnFrame&& on_frame) {
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    size_t at = 0;
    Frame frame;
    bool ok = true;
    while (ok && NextFrame(at, frame, ok)) on_frame(frame);
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
    return ok;
  }

  // Bytes of a frame not yet complete.
  size_t PendingBytes() const { return pending_.size(); }

 private:
  // The frame at `at`, if it is all there; moves `at` past it. `ok` is false for a bad length.
  bool NextFrame(size_t& at, Frame& frame, bool& ok) const;

  std::vector<uint8_t> pending_;
};

}  // namespace talven::host::wire
