#include "grabber/file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace talven::grabber {

namespace {

constexpr int kAttempts = 100;
constexpr mode_t kFileMode = 0666;  // less the umask, as any new file: a web server may read them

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

}  // namespace

int AtomicFileWriter::Replace(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  // Unique among this process's writes and other processes' by the process number; O_EXCL settles
  // the rest.
  std::filesystem::path temporary;
  int descriptor = -1;
  for (int attempt = 0; attempt < kAttempts && descriptor < 0; ++attempt) {
    temporary = path.parent_path() / ("." + path.filename().string() + "." + std::to_string(getpid()) + "-" +
                                      std::to_string(temporary_count_++) + ".tmp");
    descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
    if (descriptor < 0 && errno != EEXIST) return errno;
  }
  if (descriptor < 0) return EEXIST;

  int error = WriteAll(descriptor, bytes);
  if (error == 0 && fsync(descriptor) != 0) error = errno;
  if (close(descriptor) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) unlink(temporary.c_str());
  return error;
}

}  // namespace talven::grabber
