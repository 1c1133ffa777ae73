#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_files.h"
#include "viewer/viewer_files.h"

namespace talven::app {

// talview's files when pictures are named on its command line ("talview SHOT1.GIF ~/old/SHOT2.GIF"):
// the list file "TLV.PIC" holds their names, one a line, in upper case as a directory listing shows
// them, and a name typed at the prompt opens the named file of that name, in whatever directory and
// case it is. Nothing else can be opened. Reads are the file's own; the heap is the PC's.
class NamedPictureFiles final : public viewer::ViewerFiles {
 public:
  // What the prompt can reach: the typed name with ".GIF" appended, cut to 13 characters.
  static constexpr size_t kLongestName = 13;

  // The line refusing a name that cannot be viewed (a file that cannot be read, a name the prompt
  // cannot reach, two files of one name), or nothing.
  static std::optional<std::string> Check(const std::vector<std::string>& paths);

  NamedPictureFiles(std::vector<std::string> paths, platform::DosFiles& dos);
  ~NamedPictureFiles() override;
  NamedPictureFiles(const NamedPictureFiles&) = delete;
  NamedPictureFiles& operator=(const NamedPictureFiles&) = delete;

  int Open(std::string_view name, bool read_write) override;
  long Read(int handle, std::span<uint8_t> buffer) override;
  void Close(int handle) override;
  size_t LargestFreeBlock() override { return dos_.LargestFreeHeapBlock(); }

 private:
  struct OpenFile {
    int descriptor = -1;  // -1: the list, read from memory
    size_t position = 0;  // in the list
    bool in_use = false;
  };

  std::vector<std::string> paths_;
  std::string list_;
  platform::DosFiles& dos_;
  std::vector<OpenFile> open_files_;
};

}  // namespace talven::app
