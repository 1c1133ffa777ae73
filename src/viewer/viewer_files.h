#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/dos/dos_errors.h"

namespace talven::viewer {

// The DOS file services the viewer reads its list and pictures through: files of the current
// directory by DOS name, matched case-insensitively, and the size of the largest free heap block.
class ViewerFiles {
 public:
  // DOS error codes the viewer tells apart.
  static constexpr int kFileNotFound = platform::dos_error::kFileNotFound;
  static constexpr int kAccessDenied = platform::dos_error::kAccessDenied;

  virtual ~ViewerFiles() = default;
  // Opens an existing file for reading (and writing, when `read_write`); returns a handle of 0 or
  // more, or the negated DOS error code.
  virtual int Open(std::string_view name, bool read_write) = 0;
  // Reads up to buffer.size() bytes; returns how many were read (0 at the end of the file), or the
  // negated DOS error code.
  virtual long Read(int handle, std::span<uint8_t> buffer) = 0;
  virtual void Close(int handle) = 0;
  virtual size_t LargestFreeBlock() = 0;
};

}  // namespace talven::viewer
