/*
 * Maps DOS file calls onto POSIX descriptors held in a table of slots indexed by DOS handle.
 * Create, Open and CreateReplacement resolve a name inside the current directory, open it and hand
 * the descriptor to Adopt; the later calls find it again through Lookup, and Close or
 * CommitReplacement empties the slot. A replacement is an ordinary slot that also carries a
 * temporary and a target path, and those two paths decide whether closing discards the file or
 * committing renames it.
 */
#include "platform/dos/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <system_error>

#include "platform/dos/dos_names.h"
#include "platform/dos/dos_path_map.h"
#include "text/quoted_text.h"

namespace talven::platform {

namespace {

constexpr mode_t kNewFileMode = 0666;  // the umask decides, as for any program's new file
constexpr mode_t kAnyWriteBits = 0222;
constexpr int kTemporaryNameAttempts = 64;

// Several host errors share one DOS code: a full disk met while creating a file becomes access
// denied, not a write fault. Whatever is not listed becomes a general failure.
uint16_t ErrorFromErrno(int error_number) {
  switch (error_number) {
    case ENOENT:
      return dos_error::kFileNotFound;
    case ENOTDIR:
      return dos_error::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return dos_error::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
    case ETXTBSY:
    case ENOSPC:
    case EDQUOT:
      return dos_error::kAccessDenied;
    default:
      return dos_error::kGeneralFailure;
  }
}

// DOS's read-only attribute, played by the permission bits: a file or directory that nobody may write
// to is read-only even for a program running as root.
bool IsReadOnly(const struct stat& status) { return (status.st_mode & kAnyWriteBits) == 0; }

// A file size limit counts as a full disk, so Write answers it with a short count instead of an
// error.
bool IsDiskFull(int error_number) {
  return error_number == ENOSPC || error_number == EDQUOT || error_number == EFBIG;
}

}  // namespace

DosFiles::DosFiles(std::filesystem::path directory)
    : directory_(std::move(directory)),
      report_failure_([](std::string_view line) { std::cerr << "talven: " << line << '\n'; }) {}

// Going through Close also removes the temporary files of replacements that were never committed.
DosFiles::~DosFiles() {
  for (std::size_t handle = kFirstFileHandle; handle < kHandleCount; ++handle) {
    if (files_[handle].fd >= 0) Close(static_cast<DosHandle>(handle));
  }
}

// Checks the name, then the directory, then any existing entry, and refuses at the first obstacle.
// The permission bits are tested here because a later open by root would ignore them.
DosResult<std::filesystem::path> DosFiles::WritablePath(std::string_view name, std::string* why) const {
  // Callers that need only the DOS code pass a null `why`, and the reason is dropped.
  const auto refuse = [why](uint16_t error, std::string reason) -> DosResult<std::filesystem::path> {
    if (why != nullptr) *why = std::move(reason);
    return {{}, error};
  };
  const DosResult<std::string> dos_name = DosFileName(name);
  if (!dos_name.Ok()) {
    return refuse(dos_name.error,
                  dos_name.error == dos_error::kAccessDenied
                      ? "the name of a DOS device, not of a file"
                      : "not a valid DOS file name (up to 8.3 characters, no path or wildcard)");
  }
  struct stat status {};
  if (::stat(directory_.c_str(), &status) != 0) return refuse(dos_error::kPathNotFound, std::strerror(errno));
  if (IsReadOnly(status)) return refuse(dos_error::kAccessDenied, "the directory is read-only");
  // An existing entry keeps its spelling on disk: writing TLV.PIC over tlv.pic reuses tlv.pic.
  // Only a new file gets the normalised DOS name.
  const std::optional<std::string> entry = FindEntryIgnoringCase(directory_, dos_name.value);
  if (!entry) return {directory_ / dos_name.value, dos_error::kNone};
  std::filesystem::path path = directory_ / *entry;
  if (::stat(path.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) return refuse(dos_error::kAccessDenied, std::strerror(EISDIR));
    if (IsReadOnly(status)) return refuse(dos_error::kAccessDenied, "the file is read-only");
  }
  return {std::move(path), dos_error::kNone};
}

void DosFiles::ReportReplacementFailure(std::string_view name, std::string_view why) const {
  if (report_failure_) report_failure_("cannot write " + QuoteForMessage(name) + ": " + std::string(why));
}

// Takes ownership of the descriptor in every case: it goes into the lowest free slot, or is closed
// when the table is full. Handles 5 to 19 allow 15 files at once.
DosResult<DosHandle> DosFiles::Adopt(int fd, DosAccess access) {
  for (std::size_t handle = kFirstFileHandle; handle < kHandleCount; ++handle) {
    if (files_[handle].fd < 0) {
      files_[handle] = OpenFile{};
      files_[handle].fd = fd;
      files_[handle].access = access;
      return {static_cast<DosHandle>(handle), dos_error::kNone};
    }
  }
  ::close(fd);
  return {0, dos_error::kTooManyOpenFiles};
}

// The one check of a handle that comes from the program; out of range and not open both give null.
// The pointer refers to the slot itself, so Release resets what it points to.
DosFiles::OpenFile* DosFiles::Lookup(DosHandle handle) {
  if (handle < kFirstFileHandle || handle >= kHandleCount || files_[handle].fd < 0) return nullptr;
  return &files_[handle];
}

// Only resets the slot and does not close the descriptor, so callers must close it first or it
// leaks.
void DosFiles::Release(DosHandle handle) { files_[handle] = OpenFile{}; }

DosResult<DosHandle> DosFiles::Create(std::string_view name) {
  const DosResult<std::filesystem::path> path = WritablePath(name, nullptr);
  if (!path.Ok()) return {0, path.error};
  const int fd = ::open(path.value.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode);
  if (fd < 0) return {0, ErrorFromErrno(errno)};
  return Adopt(fd, DosAccess::kReadWrite);
}

DosResult<DosHandle> DosFiles::Open(std::string_view name, DosAccess access) {
  const DosResult<std::string> dos_name = DosFileName(name);
  if (!dos_name.Ok()) return {0, dos_name.error};
  // The access code may be a number cast from the program, so values outside the enum are
  // possible: 3 is refused with code 12.
  if (access != DosAccess::kRead && access != DosAccess::kWrite && access != DosAccess::kReadWrite) {
    return {0, dos_error::kInvalidAccessCode};
  }
  const std::optional<std::string> entry = FindEntryIgnoringCase(directory_, dos_name.value);
  if (!entry) return {0, dos_error::kFileNotFound};
  const std::filesystem::path path = directory_ / *entry;
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return {0, ErrorFromErrno(errno)};
  // Opening a directory for reading would succeed on Linux, so it has to be refused before the
  // open.
  if (S_ISDIR(status.st_mode)) return {0, dos_error::kAccessDenied};
  if (access != DosAccess::kRead && IsReadOnly(status)) return {0, dos_error::kAccessDenied};
  const int flags = access == DosAccess::kRead ? O_RDONLY : access == DosAccess::kWrite ? O_WRONLY : O_RDWR;
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return {0, ErrorFromErrno(errno)};
  return Adopt(fd, access);
}

// Keeps reading until the buffer is full or the file ends, so a short count means end of file. The
// size limit makes the count fit the 16-bit result.
DosResult<uint16_t> DosFiles::Read(DosHandle handle, std::span<uint8_t> buffer) {
  OpenFile* file = Lookup(handle);
  if (file == nullptr) return {0, dos_error::kInvalidHandle};
  if (file->access == DosAccess::kWrite) return {0, dos_error::kAccessDenied};
  if (buffer.size() > kMaxTransfer) return {0, dos_error::kInvalidData};
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t count = ::read(file->fd, buffer.data() + done, buffer.size() - done);
    if (count == 0) break;
    if (count < 0) {
      // A signal interrupted the call before any byte was transferred, so it is simply repeated.
      if (errno == EINTR) continue;
      return {0, dos_error::kReadFault};
    }
    done += static_cast<std::size_t>(count);
  }
  return {static_cast<uint16_t>(done), dos_error::kNone};
}

// Writes as much as the disk, or the simulated free space, takes. With 100 bytes to write and 30
// simulated bytes free, 30 are written, the budget falls to 0, and the result is 30 without an
// error.
DosResult<uint16_t> DosFiles::Write(DosHandle handle, std::span<const uint8_t> bytes) {
  OpenFile* file = Lookup(handle);
  if (file == nullptr) return {0, dos_error::kInvalidHandle};
  if (file->access == DosAccess::kRead) return {0, dos_error::kAccessDenied};
  if (bytes.size() > kMaxTransfer) return {0, dos_error::kInvalidData};
  // Set before anything is written, so a truncation or a failed write also clears the not-written
  // bit in the device information.
  file->written = true;
  if (bytes.empty()) {
    const off_t position = ::lseek(file->fd, 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(file->fd, position) != 0) return {0, dos_error::kWriteFault};
    return {0, dos_error::kNone};
  }
  std::size_t allowed = bytes.size();
  if (free_disk_bytes_) allowed = static_cast<std::size_t>(std::min<uint64_t>(allowed, *free_disk_bytes_));
  // Seeding the failure makes a simulated shortage take the same path as a real ENOSPC below.
  int failure = allowed < bytes.size() ? ENOSPC : 0;
  std::size_t done = 0;
  while (done < allowed) {
    const ssize_t count = ::write(file->fd, bytes.data() + done, allowed - done);
    if (count < 0) {
      if (errno == EINTR) continue;
      failure = errno;
      break;
    }
    done += static_cast<std::size_t>(count);
  }
  if (free_disk_bytes_) *free_disk_bytes_ -= done;
  // For a replacement the reason is reported even when the program sees only a short count;
  // ordinary files fail without a message.
  if (failure != 0 && !file->replacement_target.empty())
    ReportReplacementFailure(file->replacement_target.filename().string(), std::strerror(failure));
  // A full disk is never an error, even with 0 bytes written. Other failures count as a write
  // fault only if nothing got out; otherwise the short count stands.
  if (failure != 0 && !IsDiskFull(failure) && done == 0) return {0, dos_error::kWriteFault};
  return {static_cast<uint16_t>(done), dos_error::kNone};
}

uint16_t DosFiles::Close(DosHandle handle) {
  OpenFile* file = Lookup(handle);
  if (file == nullptr) return dos_error::kInvalidHandle;
  const bool closed = ::close(file->fd) == 0;
  // The temporary path lives in the slot, so the unlink must come before Release. For ordinary
  // files the path is empty. The handle is freed even if closing failed.
  if (!file->replacement_temporary.empty()) ::unlink(file->replacement_temporary.c_str());
  Release(handle);
  return closed ? dos_error::kNone : dos_error::kWriteFault;
}

DosResult<uint16_t> DosFiles::GetDeviceInformation(DosHandle handle) {
  OpenFile* file = Lookup(handle);
  if (file == nullptr) return {0, dos_error::kInvalidHandle};
  const uint16_t raw = file->raw_mode ? kRawModeBit : 0;
  // A freshly opened file answers 0x42 (drive 2 plus the not-written bit), 0x02 after a write, and
  // 0x62 if raw mode is set before any write.
  return {static_cast<uint16_t>(kDriveC | raw | (file->written ? 0 : kNotWrittenBit)), dos_error::kNone};
}

uint16_t DosFiles::SetDeviceInformation(DosHandle handle, uint16_t information) {
  OpenFile* file = Lookup(handle);
  if (file == nullptr) return dos_error::kInvalidHandle;
  if ((information & 0xFF00) != 0) return dos_error::kInvalidData;
  // Of the low byte only the raw bit is kept; the drive and not-written bits are derived on each
  // query.
  file->raw_mode = (information & kRawModeBit) != 0;
  return dos_error::kNone;
}

// Every failure is reported with its reason as well as returned as a DOS code. The target itself
// is not touched here, only looked at.
DosResult<DosHandle> DosFiles::CreateReplacement(std::string_view name) {
  std::string why;
  const DosResult<std::filesystem::path> target = WritablePath(name, &why);
  if (!target.Ok()) {
    ReportReplacementFailure(name, why);
    return {0, target.error};
  }
  struct stat target_status {};
  const bool target_exists = ::stat(target.value.c_str(), &target_status) == 0;
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    std::array<char, 16> temporary_name{};
    // The counter moves on with each attempt, so a retry gets another name. Process 1000 with the
    // counter at 0 gives 31000, or 0x7918, and so "~TLV7918.TMP". The 16-bit mask keeps the tag to
    // four digits and the name to 8.3.
    const unsigned tag = (static_cast<unsigned>(::getpid()) * 31U + temporary_counter_++) & 0xFFFFU;
    std::snprintf(temporary_name.data(), temporary_name.size(), "~TLV%04X.TMP", tag);
    std::filesystem::path temporary = directory_ / temporary_name.data();
    // O_EXCL makes the open fail if the name is taken, so a file of another process or an earlier
    // run is never overwritten.
    const int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      ReportReplacementFailure(name, std::strerror(errno));
      return {0, ErrorFromErrno(errno)};
    }
    // The new file keeps the permissions the old one was given.
    if (target_exists) (void)::fchmod(fd, target_status.st_mode & 07777);
    const DosResult<DosHandle> handle = Adopt(fd, DosAccess::kReadWrite);
    if (!handle.Ok()) {
      ::unlink(temporary.c_str());
      // Adopt sets no errno for a full table, so the matching system text is chosen here. It has
      // already closed the descriptor, which leaves just the file to remove.
      ReportReplacementFailure(name, std::strerror(EMFILE));
      return handle;
    }
    // From here on the slot counts as a replacement: Close would delete the temporary file, and
    // CommitReplacement accepts the handle.
    files_[handle.value].replacement_temporary = std::move(temporary);
    files_[handle.value].replacement_target = target.value;
    return handle;
  }
  ReportReplacementFailure(name, "no free temporary name in the directory");
  return {0, dos_error::kAccessDenied};
}

// Past the two checks the handle is gone whatever the outcome, so the caller must not close it
// again. An ordinary file is refused and stays open.
uint16_t DosFiles::CommitReplacement(DosHandle handle) {
  OpenFile* file = Lookup(handle);
  if (file == nullptr) return dos_error::kInvalidHandle;
  if (file->replacement_temporary.empty()) return dos_error::kInvalidFunction;
  // Both paths are taken out of the slot first, because Release clears it and they are still
  // needed for the rename and the clean-up.
  const std::filesystem::path temporary = std::move(file->replacement_temporary);
  const std::filesystem::path target = std::move(file->replacement_target);
  const bool closed = ::close(file->fd) == 0;
  // Saved at once, since later calls may overwrite errno.
  const int close_error = errno;
  Release(handle);
  // A failed close can mean that data did not reach the disk, so the target is left alone instead
  // of being replaced by a damaged file.
  if (!closed) {
    ::unlink(temporary.c_str());
    ReportReplacementFailure(target.filename().string(), std::strerror(close_error));
    return dos_error::kWriteFault;
  }
  // Both names are in one directory, so the rename swaps the file in a single step and a reader
  // sees either the old file or the new one.
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int rename_error = errno;
    ::unlink(temporary.c_str());
    ReportReplacementFailure(target.filename().string(), std::strerror(rename_error));
    return ErrorFromErrno(rename_error);
  }
  return dos_error::kNone;
}

std::vector<DosDirectoryEntry> DosFiles::FindFiles(std::string_view pattern) const {
  const std::string upper_pattern = UpperAscii(pattern);
  // The map sorts by name and merges entries that differ only in case: of a.gif and A.GIF, the one
  // met first supplies the size.
  std::map<std::string, uint32_t> found;
  std::error_code error;
  // An error while scanning ends the loop, and the entries found so far are returned; an
  // unreadable directory gives an empty list.
  for (std::filesystem::directory_iterator it(directory_, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code entry_error;
    if (!it->is_regular_file(entry_error)) continue;
    const std::string entry = it->path().filename().string();
    const DosResult<std::string> dos_name = DosFileName(entry);
    // Skips host names that the DOS conversion refuses or would change beyond upper case.
    if (!dos_name.Ok() || dos_name.value != UpperAscii(entry)) continue;
    if (!MatchesDosPattern(dos_name.value, upper_pattern)) continue;
    const uintmax_t size = it->file_size(entry_error);
    // Sizes beyond 32 bits are capped at 4,294,967,295 instead of wrapping round to a small
    // number.
    found.emplace(dos_name.value, static_cast<uint32_t>(std::min<uintmax_t>(size, UINT32_MAX)));
  }
  std::vector<DosDirectoryEntry> entries;
  entries.reserve(found.size());
  for (auto& [name, size] : found) entries.push_back({name, size});
  return entries;
}

}  // namespace talven::platform
