/*
 * Replaces files by writing a temporary file beside the target, flushing it, renaming it over the
 * target and flushing the directory. An error before the rename removes the temporary file and
 * leaves the target untouched. Temporary names follow a fixed pattern, which the clean-up
 * recognises in order to delete what an interrupted write left behind.
 */
#include "grabber/file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace talven::grabber {

namespace {

constexpr int kAttempts = 100;
constexpr mode_t kFileMode = 0666;  // less the umask, as any new file: a web server may read them

// Returns 0 or the errno value. A write may take fewer bytes than asked, so the span shrinks by
// what was taken: after 4096 of 10000 bytes, the next call starts at byte 4096 with 5904 left.
int WriteAll(int descriptor, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes = bytes.subspan(static_cast<size_t>(written));
  }
  return 0;
}

// Flushes the directory's entries, so that a rename in it is on the disk. A file system that cannot
// flush a directory (EINVAL) keeps its entries its own way.
int SyncDirectory(const std::filesystem::path& directory) {
  // A path without a directory part has an empty parent, which open would reject, so "." stands in
  // for it.
  const int descriptor =
      open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return errno;
  int error = fsync(descriptor) == 0 || errno == EINVAL ? 0 : errno;
  close(descriptor);
  return error;
}

constexpr std::string_view kTemporaryEnd = ".tmp";

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool IsTemporaryName(std::string_view name) {
  // ".NAME.PID-N.tmp"
  if (name.size() < 2 || name.front() != '.' || !name.ends_with(kTemporaryEnd)) return false;
  // For ".a.png.123-0.tmp" this leaves ".a.png.123-0"; the last dot is at 6, and "123" and "0" on
  // either side of the dash must both be digits.
  const std::string_view numbers = name.substr(0, name.size() - kTemporaryEnd.size());
  const size_t dot = numbers.rfind('.');
  // A dot at 0 is the leading one, so there is no NAME between it and the numbers, as in
  // ".123-0.tmp".
  if (dot == 0 || dot == std::string_view::npos) return false;
  const std::string_view pid_and_count = numbers.substr(dot + 1);
  const size_t dash = pid_and_count.find('-');
  return dash != std::string_view::npos && AllDigits(pid_and_count.substr(0, dash)) &&
         AllDigits(pid_and_count.substr(dash + 1));
}

int RemoveLeftoverTemporaries(const std::filesystem::path& directory) {
  int removed = 0;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(directory, error), end; !error && entry != end;
       entry.increment(error)) {
    // Errors go into codes instead of exceptions: an entry whose type cannot be read or that
    // cannot be removed is passed over, and a directory that cannot be opened gives 0.
    std::error_code type_error;
    if (!IsTemporaryName(entry->path().filename().string()) || !entry->is_regular_file(type_error)) continue;
    std::error_code remove_error;
    if (std::filesystem::remove(entry->path(), remove_error)) ++removed;
  }
  return removed;
}

int FileWriter::ReplacePieces(const std::filesystem::path& path,
                              std::span<const std::span<const uint8_t>> pieces) {
  std::vector<uint8_t> bytes;
  for (const std::span<const uint8_t> piece : pieces) bytes.insert(bytes.end(), piece.begin(), piece.end());
  return Replace(path, bytes);
}

int AtomicFileWriter::Replace(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  return ReplacePieces(path, {&bytes, 1});
}

int AtomicFileWriter::ReplacePieces(const std::filesystem::path& path,
                                    std::span<const std::span<const uint8_t>> pieces) {
  // Unique among this process's writes and other processes' by the process number; O_EXCL settles
  // the rest.
  std::filesystem::path temporary;
  int descriptor = -1;
  // The count rises with each try, so a name already taken leads to a fresh one on the next round.
  // Any error other than EEXIST would not go away with another name and is returned at once.
  for (int attempt = 0; attempt < kAttempts && descriptor < 0; ++attempt) {
    temporary = path.parent_path() / ("." + path.filename().string() + "." + std::to_string(getpid()) + "-" +
                                      std::to_string(temporary_count_++) + ".tmp");
    descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
    if (descriptor < 0 && errno != EEXIST) return errno;
  }
  if (descriptor < 0) return EEXIST;

  int error = 0;
  for (const std::span<const uint8_t> piece : pieces) {
    if (error == 0) error = WriteAll(descriptor, piece);
  }
  // The contents must reach the disk before the rename; otherwise a power cut could leave the
  // final name on an incomplete file.
  if (error == 0 && fsync(descriptor) != 0) error = errno;
  // Runs after an earlier error too, so the descriptor is not leaked, but the first error is the
  // one kept.
  if (close(descriptor) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(temporary.c_str());
    return error;
  }
  return SyncDirectory(path.parent_path());
}

}  // namespace talven::grabber
