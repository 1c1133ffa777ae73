/*
 * Hands out a text file line by line from a 512-byte chunk. ReadLine pulls bytes through NextByte,
 * which refills the chunk when it is used up; Reset must succeed before there is anything to read.
 */
#include "viewer/list_file.h"

namespace talven::viewer {

int ListFile::Reset() {
  Close();
  const int handle = files_.Open(name_, false);
  if (handle < 0) return -handle;
  handle_ = handle;
  return 0;
}

void ListFile::Close() {
  if (handle_ >= 0) files_.Close(handle_);
  handle_ = -1;
  filled_ = 0;
  position_ = 0;
  at_end_ = false;
  error_ = 0;
}

int ListFile::NextByte() {
  if (position_ == filled_) {
    if (at_end_ || handle_ < 0) return -1;
    const long got = files_.Read(handle_, chunk_);
    if (got <= 0) {
      at_end_ = true;
      if (got < 0) error_ = static_cast<int>(-got);
      return -1;
    }
    filled_ = static_cast<size_t>(got);
    position_ = 0;
  }
  const uint8_t byte = chunk_[position_++];
  if (byte == kEndOfText) {
    at_end_ = true;
    // Dropping the buffered bytes makes position_ equal filled_, so later calls meet at_end_ and
    // keep returning -1.
    filled_ = position_ = 0;
    return -1;
  }
  return byte;
}

bool ListFile::ReadLine(std::string& line, int& error) {
  line.clear();
  int byte = NextByte();
  error = error_;
  if (byte < 0) return false;
  for (; byte >= 0 && byte != '\n'; byte = NextByte()) {
    if (line.size() < kLongestLine) line.push_back(static_cast<char>(byte));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  error = error_;
  return error == 0;
}

}  // namespace talven::viewer
