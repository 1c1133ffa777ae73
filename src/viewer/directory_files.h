#pragma once
#include "viewer/viewer_files.h"

namespace talven::viewer {

// The viewer's files in the process's current directory: DOS names matched case-insensitively,
// names that are not plain DOS names refused as not found.
class DirectoryFiles final : public ViewerFiles {
 public:
  // What a DOS program of this size finds free in conventional memory.
  static constexpr size_t kFreeHeapBytes = 480 * 1024;

  int Open(std::string_view name, bool read_write) override;
  long Read(int handle, std::span<uint8_t> buffer) override;
  void Close(int handle) override;
  size_t LargestFreeBlock() override { return kFreeHeapBytes; }
};

}  // namespace talven::viewer
