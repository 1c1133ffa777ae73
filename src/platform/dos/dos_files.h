#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_errors.h"

namespace talven::platform {

using DosHandle = uint16_t;

// Access codes of the DOS open call.
enum class DosAccess : uint8_t { kRead = 0, kWrite = 1, kReadWrite = 2 };

// One file the directory search found.
struct DosDirectoryEntry {
  std::string name;  // its DOS spelling, upper case
  uint32_t size = 0;
};

// The DOS file services of the PC, on a Linux directory that stands for DOS's current directory.
// Names are DOS names: matched case-insensitively against the directory ("tlv.PIC" opens TLV.PIC or
// tlv.pic, whichever is there), created in upper case, and refused with DOS's error codes when they are
// not plain 8.3 names, so that no name ever reaches outside the directory. Handles and error codes are
// DOS's; a write that the disk cannot hold comes back short without an error, as on DOS.
class DosFiles {
 public:
  static constexpr DosHandle kFirstFileHandle = 5;     // 0 to 4 are DOS's standard devices
  static constexpr std::size_t kHandleCount = 20;      // FILES=20
  static constexpr std::size_t kMaxTransfer = 0xFFFF;  // CX holds the byte count
  static constexpr uint16_t kRawModeBit = 0x20;        // device information: no ^Z/^C processing
  static constexpr uint16_t kNotWrittenBit = 0x40;     // device information of a file
  static constexpr uint16_t kDriveC = 2;               // device information: the file's drive
  // What Turbo Pascal's MaxAvail shows on a 640 KiB PC with the program loaded.
  static constexpr uint32_t kDefaultLargestFreeBlock = 480 * 1024;

  // `directory` stands for DOS's current directory; "." is the process's working directory.
  explicit DosFiles(std::filesystem::path directory = ".");
  ~DosFiles();
  DosFiles(const DosFiles&) = delete;
  DosFiles& operator=(const DosFiles&) = delete;

  void SetCurrentDirectory(std::filesystem::path directory) { directory_ = std::move(directory); }
  const std::filesystem::path& CurrentDirectory() const { return directory_; }

  // Create a file for reading and writing, truncating one of that name (int 21h AH=3Ch).
  DosResult<DosHandle> Create(std::string_view name);
  // Open an existing file (AH=3Dh).
  DosResult<DosHandle> Open(std::string_view name, DosAccess access);
  // Read up to buffer.size() bytes; 0 at the end of the file (AH=3Fh).
  DosResult<uint16_t> Read(DosHandle handle, std::span<uint8_t> buffer);
  // Write the bytes; fewer are written when the disk is full. No bytes truncates the file at the
  // current position, as on DOS (AH=40h).
  DosResult<uint16_t> Write(DosHandle handle, std::span<const uint8_t> bytes);
  // Close the handle (AH=3Eh). A replacement that was not committed is discarded.
  uint16_t Close(DosHandle handle);
  // Device information of a handle (AX=4400h) and the request to set it (AX=4401h). For a file the
  // request is accepted and changes nothing that is written; DH must be 0.
  DosResult<uint16_t> GetDeviceInformation(DosHandle handle);
  uint16_t SetDeviceInformation(DosHandle handle, uint16_t information);

  // A file that takes the name only when it is complete: the bytes go to a temporary file in the same
  // directory, and CommitReplacement renames it over the name, replacing any older file at once. Until
  // then, and whenever the replacement fails, an older file of that name stays as it was. Refused like
  // Create where Create would be refused (invalid name, read-only file or directory).
  DosResult<DosHandle> CreateReplacement(std::string_view name);
  // Close the handle and put the file in place; on an error the temporary file is removed.
  uint16_t CommitReplacement(DosHandle handle);
  // The program only learns DOS's error code of a failed replacement (or a short write), so the system's
  // reason is said here, in one line ("cannot write 'X.GIF': No space left on device"): by default on
  // standard error.
  using FailureReport = std::function<void(std::string_view line)>;
  void SetReplacementFailureReport(FailureReport report) { report_failure_ = std::move(report); }

  // The regular files whose DOS names match the pattern ("*.GIF"), sorted by name (AH=4Eh/4Fh).
  std::vector<DosDirectoryEntry> FindFiles(std::string_view pattern) const;

  // The largest block the heap could allocate now (Turbo Pascal's MaxAvail).
  uint32_t LargestFreeHeapBlock() const { return largest_free_block_; }
  void SetLargestFreeHeapBlock(uint32_t bytes) { largest_free_block_ = bytes; }

  // Fault injection: the disk takes only this many more bytes, after which writes come back short as on
  // a full disk. nullopt is the real disk.
  void SetFreeDiskSpace(std::optional<uint64_t> bytes) { free_disk_bytes_ = bytes; }

 private:
  struct OpenFile {
    int fd = -1;
    DosAccess access = DosAccess::kRead;
    bool written = false;
    bool raw_mode = false;
    std::filesystem::path replacement_temporary;  // set for an uncommitted replacement
    std::filesystem::path replacement_target;
  };

  // The host path a new or existing file of that DOS name is at, or the DOS error and, in *why, the
  // reason in the system's words.
  DosResult<std::filesystem::path> WritablePath(std::string_view name, std::string* why) const;
  void ReportReplacementFailure(std::string_view name, std::string_view why) const;
  DosResult<DosHandle> Adopt(int fd, DosAccess access);
  OpenFile* Lookup(DosHandle handle);
  void Release(DosHandle handle);

  std::filesystem::path directory_;
  std::array<OpenFile, kHandleCount> files_{};
  uint32_t largest_free_block_ = kDefaultLargestFreeBlock;
  std::optional<uint64_t> free_disk_bytes_;
  uint32_t temporary_counter_ = 0;
  FailureReport report_failure_;
};

}  // namespace talven::platform
