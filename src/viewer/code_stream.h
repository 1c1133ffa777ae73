#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "viewer/viewer_files.h"

namespace talven::viewer {

// The image's compressed data gathered into `CodeBuffer`, with the bytes that do not fit held in
// overflow blocks, and the bit reader that takes the LZW codes out of it. When the reader passes byte
// 63000 and an overflow block waits, the unread tail moves to the buffer's start and the block is
// appended behind it, so codes are read from one continuous run of bytes.
class CodeStream {
 public:
  static constexpr size_t kBlockSize = 64000;
  static constexpr size_t kMoveAt = 63000;
  // Overflow blocks hold this much, so a block always fits behind the tail left at a move.
  static constexpr size_t kOverflowFill = kMoveAt;
  // A code is read from three bytes; these zeros behind the data keep that read inside the buffer.
  static constexpr size_t kReadAhead = 3;
  // Compressed data past this much is dropped: no picture of 65535 x 65535 pixels needs more.
  static constexpr size_t kMaxOverflowBlocks = 1024;

  explicit CodeStream(ViewerFiles& files) : files_(files) {}

  // Allocates `CodeBuffer` when the heap holds a block for it.
  bool AllocateCodeBuffer();
  void Release();

  // Gathering: appends data bytes. False when an overflow block was needed and the heap had none.
  bool Append(std::span<const uint8_t> bytes);
  bool OverflowInUse() const { return !overflow_.empty(); }

  // Reading: whether `width` more bits are there to read.
  bool HasCode(int width) const {
    return BitPosition + static_cast<uint32_t>(width) <= code_end_ * 8 || OverflowInUse();
  }
  // The next code of `width` bits (at most 12), low bits first.
  uint16_t ReadCode(int width, uint16_t mask) {
    const uint32_t i = BitPosition >> 3;
    const uint32_t s = BitPosition & 7;
    const uint32_t v = code_buffer_[i] | (code_buffer_[i + 1] << 8) | (code_buffer_[i + 2] << 16);
    if (i >= kMoveAt && OverflowInUse()) MoveOverflow(i, s);
    BitPosition += static_cast<uint32_t>(width);
    return static_cast<uint16_t>((v >> s) & mask);
  }

  uint32_t BitPosition = 0;

 private:
  bool StartOverflowBlock();
  void MoveOverflow(uint32_t i, uint32_t s);

  bool HeapHasBlock() const { return files_.LargestFreeBlock() >= kBlockSize; }

  ViewerFiles& files_;
  std::vector<uint8_t> code_buffer_;
  size_t code_end_ = 0;  // data bytes in code_buffer_
  std::deque<std::vector<uint8_t>> overflow_;
};

}  // namespace talven::viewer
