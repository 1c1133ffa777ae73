/*
 * Stores compressed data in one buffer, then in a queue of overflow blocks, and refills the buffer
 * from the front of that queue as codes are read. While the queue is in use, new data goes to its
 * newest block, which keeps the bytes in file order. AllocateCodeBuffer must succeed before the
 * first Append, and gathering must end before reading starts.
 */
#include "viewer/code_stream.h"

#include <algorithm>
#include <cstring>

namespace talven::viewer {

bool CodeStream::AllocateCodeBuffer() {
  if (!HeapHasBlock()) return false;
  code_buffer_.assign(kBlockSize + kReadAhead, 0);
  code_end_ = 0;
  BitPosition = 0;
  overflow_.clear();
  return true;
}

void CodeStream::Release() {
  code_buffer_ = {};
  overflow_.clear();
  code_end_ = 0;
}

bool CodeStream::Append(std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    if (!OverflowInUse()) {
      const size_t count = std::min(bytes.size(), kBlockSize - code_end_);
      std::memcpy(code_buffer_.data() + code_end_, bytes.data(), count);
      code_end_ += count;
      bytes = bytes.subspan(count);
      if (code_end_ == kBlockSize && !StartOverflowBlock()) return false;
      continue;
    }
    std::vector<uint8_t>& block = overflow_.back();
    if (block.size() == kOverflowFill) return true;  // the last block allowed is full: the rest is dropped
    const size_t count = std::min(bytes.size(), kOverflowFill - block.size());
    block.insert(block.end(), bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(count));
    bytes = bytes.subspan(count);
    if (block.size() == kOverflowFill && !StartOverflowBlock()) return false;
  }
  return true;
}

bool CodeStream::StartOverflowBlock() {
  // True although no block was added: Append then finds the last block full and drops the rest
  // without failing.
  if (overflow_.size() == kMaxOverflowBlocks) return true;
  if (!HeapHasBlock()) return false;
  overflow_.emplace_back().reserve(kOverflowFill);
  return true;
}

void CodeStream::MoveOverflow(uint32_t i, uint32_t s) {
  // For a full buffer left at byte 63000 the tail is 1000 bytes, and a full block of 63000 behind
  // it ends exactly at 64000.
  const size_t tail = code_end_ - i;
  std::memmove(code_buffer_.data(), code_buffer_.data() + i, tail);
  const std::vector<uint8_t>& block = overflow_.front();
  std::copy(block.begin(), block.end(), code_buffer_.begin() + static_cast<ptrdiff_t>(tail));
  code_end_ = tail + block.size();
  // Clears old bytes behind the new end, so that a three-byte read there picks up zeros.
  std::fill(code_buffer_.begin() + static_cast<ptrdiff_t>(code_end_), code_buffer_.end(), 0);
  overflow_.pop_front();
  // Byte i is now byte 0, so only the bit offset remains; ReadCode adds the width of the current
  // code afterwards.
  BitPosition = s;
}

}  // namespace talven::viewer
