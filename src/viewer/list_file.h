#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "viewer/viewer_files.h"

namespace talven::viewer {

// A text file read line by line, as the run-time's text files are: lines end at LF (a CR before it
// is dropped), Ctrl-Z ends the file, and a line longer than 255 characters is cut, the rest of it
// skipped.
class ListFile {
 public:
  static constexpr size_t kLongestLine = 255;

  ListFile(ViewerFiles& files, std::string_view name) : files_(files), name_(name) {}
  ListFile(const ListFile&) = delete;
  ListFile& operator=(const ListFile&) = delete;
  ~ListFile() { Close(); }

  // Opens the file, or opens it again at its first line. Returns 0 or the DOS error code.
  int Reset();
  // Reads the next line. Returns false at the end of the file; `error` is then the DOS error code
  // of a failed read, or 0.
  bool ReadLine(std::string& line, int& error);
  void Close();

 private:
  // The next byte, or -1 at the end of the file (or on an error, noted in error_).
  int NextByte();

  static constexpr size_t kChunk = 512;
  static constexpr uint8_t kEndOfText = 0x1A;

  ViewerFiles& files_;
  std::string name_;
  int handle_ = -1;
  std::array<uint8_t, kChunk> chunk_{};
  size_t filled_ = 0;
  size_t position_ = 0;
  bool at_end_ = false;
  int error_ = 0;
};

}  // namespace talven::viewer
