/*
 * Forwards the viewer's file calls to the DOS file services and folds their result, a value or an
 * error, into the single number the viewer expects: the value itself, or the error negated.
 */
#pragma once
#include "platform/dos/dos_files.h"
#include "viewer/viewer_files.h"

namespace talven::viewer {

// The viewer's files through the PC's DOS file services.
class DosViewerFiles final : public ViewerFiles {
 public:
  // Only a reference is kept, so the services must outlive this object.
  explicit DosViewerFiles(platform::DosFiles& files) : files_(files) {}

  int Open(std::string_view name, bool read_write) override {
    const auto opened =
        files_.Open(name, read_write ? platform::DosAccess::kReadWrite : platform::DosAccess::kRead);
    return opened.Ok() ? opened.value : -opened.error;
  }
  long Read(int handle, std::span<uint8_t> buffer) override {
    const auto got = files_.Read(static_cast<platform::DosHandle>(handle), buffer);
    return got.Ok() ? got.value : -long{got.error};
  }
  void Close(int handle) override { files_.Close(static_cast<platform::DosHandle>(handle)); }
  size_t LargestFreeBlock() override { return files_.LargestFreeHeapBlock(); }

 private:
  platform::DosFiles& files_;
};

}  // namespace talven::viewer
