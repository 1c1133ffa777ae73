/*
 * Guards a directory with a non-blocking exclusive flock on a file inside it, held through an open
 * descriptor. Taking the lock opens or creates the file, tries the lock, and then either writes
 * this process's number into it or reads the holder's number for the refusal. The object owns the
 * descriptor, and closing it releases the lock.
 */
#include "grabber/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "text/quoted_text.h"

namespace talven::grabber {

namespace {

constexpr mode_t kLockFileMode = 0644;
constexpr size_t kHolderTextSize = 32;

// The holder's process number as its lock file says, for the refusal; empty when unreadable.
std::string Holder(int descriptor) {
  std::array<char, kHolderTextSize> text{};
  // Reads at most 31 bytes from the start of the file; the trailing newline is stripped below so
  // that the number fits inside a sentence.
  const ssize_t length = pread(descriptor, text.data(), text.size() - 1, 0);
  if (length <= 0) return "";
  std::string holder(text.data(), static_cast<size_t>(length));
  while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
  return holder;
}

}  // namespace

std::optional<DirectoryLock> DirectoryLock::Take(const std::filesystem::path& directory,
                                                 std::string& refusal) {
  const std::filesystem::path path = directory / kLockName;
  // Not handed to child programs: an upload left running must not keep the directory locked.
  const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kLockFileMode);
  if (descriptor < 0) {
    refusal = "cannot lock " + platform::QuoteForMessage(directory.string()) + ": " + std::strerror(errno);
    return std::nullopt;
  }
  int result = 0;
  do {
    result = flock(descriptor, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    // Kept aside because the calls that build the message may change errno.
    const int error = errno;
    if (error == EWOULDBLOCK) {
      const std::string holder = Holder(descriptor);
      refusal = platform::QuoteForMessage(directory.string()) + " is in use by another grabber" +
                (holder.empty() ? "" : " (process " + holder + ")");
    } else {
      refusal = "cannot lock " + platform::QuoteForMessage(directory.string()) + ": " + std::strerror(error);
    }
    close(descriptor);
    return std::nullopt;
  }
  const std::string holder = std::to_string(getpid()) + "\n";
  // Written only once the lock is held, so a refused program never erases the holder's number.
  // Emptying the file first keeps a shorter number from leaving digits of a longer one behind. A
  // failed write is ignored, since the lock itself does not depend on the text.
  if (ftruncate(descriptor, 0) == 0) {
    [[maybe_unused]] const ssize_t written = pwrite(descriptor, holder.data(), holder.size(), 0);
  }
  return DirectoryLock(descriptor);
}

DirectoryLock::DirectoryLock(DirectoryLock&& other) noexcept : descriptor_(other.descriptor_) {
  // With -1 here the moved-from object's destructor closes nothing, and the lock stays with the
  // new owner.
  other.descriptor_ = -1;
}

DirectoryLock& DirectoryLock::operator=(DirectoryLock&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) close(descriptor_);
    descriptor_ = other.descriptor_;
    other.descriptor_ = -1;
  }
  return *this;
}

DirectoryLock::~DirectoryLock() {
  if (descriptor_ >= 0) close(descriptor_);
}

}  // namespace talven::grabber
