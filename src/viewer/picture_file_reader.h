#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "viewer/viewer_files.h"

namespace talven::viewer {

// Takes the bytes of an open picture file one at a time through `InputBuffer`, a block of the file
// at a time. Past the end of the file (or after a read error) every byte reads as 0 and `PastEnd`
// turns true, so a file that ends early can never hand out stale or unread buffer contents.
class PictureFileReader {
 public:
  PictureFileReader(ViewerFiles& files, int handle, std::span<uint8_t> input_buffer)
      : files_(files), handle_(handle), input_buffer_(input_buffer) {}

  // Reads the first block of the file.
  void ReadFirstBlock() { ReadBlock(); }

  uint8_t ReadByte() {
    if (position_ == filled_) {
      // Only a full block can have a successor.
      if (filled_ < input_buffer_.size() || past_end_) return MarkPastEnd();
      ReadBlock();
      if (filled_ == 0) return MarkPastEnd();
    }
    return input_buffer_[position_++];
  }
  uint16_t ReadWord() {
    const uint8_t low = ReadByte();
    return static_cast<uint16_t>(low | (ReadByte() << 8));
  }
  // Takes up to out.size() bytes, fewer only at the end of the file; returns how many.
  size_t ReadBytes(std::span<uint8_t> out) {
    size_t done = 0;
    while (done < out.size()) {
      if (position_ == filled_) {
        ReadByte();  // reads the next block, or notes the end
        if (past_end_) break;
        --position_;
      }
      const size_t count = std::min(out.size() - done, filled_ - position_);
      std::memcpy(out.data() + done, input_buffer_.data() + position_, count);
      position_ += count;
      done += count;
    }
    return done;
  }
  void Skip(size_t count) {
    for (size_t i = 0; i < count && !past_end_; ++i) ReadByte();
  }
  bool PastEnd() const { return past_end_; }

 private:
  void ReadBlock() {
    const long got = files_.Read(handle_, input_buffer_);
    filled_ = got > 0 ? static_cast<size_t>(got) : 0;
    position_ = 0;
  }
  uint8_t MarkPastEnd() {
    past_end_ = true;
    return 0;
  }

  ViewerFiles& files_;
  int handle_;
  std::span<uint8_t> input_buffer_;
  size_t filled_ = 0;
  size_t position_ = 0;
  bool past_end_ = false;
};

}  // namespace talven::viewer
