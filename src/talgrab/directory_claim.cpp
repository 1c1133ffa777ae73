/*
 * Takes an exclusive flock on a lock file in the directory and ties it to an object's lifetime.
 * Take opens or creates the file, tries the lock without waiting, and only then builds the claim,
 * which owns the descriptor until its destructor. A failure of either step puts its reason in the
 * refusal and gives no claim.
 */
#include "talgrab/directory_claim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace talven::talgrab {

namespace {
constexpr const char* kLockName = ".grabber.lock";
}  // namespace

std::unique_ptr<DirectoryClaim> DirectoryClaim::Take(const std::filesystem::path& directory,
                                                     std::string& refusal) {
  const std::filesystem::path path = directory / kLockName;
  // Not handed to child programs: an upload left running must not keep the directory locked.
  const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (descriptor < 0) {
    refusal = "cannot lock '" + directory.string() + "': " + std::strerror(errno);
    return nullptr;
  }
  int result = 0;
  do {
    result = flock(descriptor, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    // Saved at once, since building the text may change errno.
    const int error = errno;
    refusal = error == EWOULDBLOCK ? "'" + directory.string() + "' is in use by another grabber"
                                   : "cannot lock '" + directory.string() + "': " + std::strerror(error);
    close(descriptor);
    return nullptr;
  }
  const std::string holder = std::to_string(getpid()) + "\n";
  // Written only with the lock held, so a refused program leaves the holder's process number in
  // place.
  if (ftruncate(descriptor, 0) == 0) {
    [[maybe_unused]] const ssize_t written = pwrite(descriptor, holder.data(), holder.size(), 0);
  }
  return std::unique_ptr<DirectoryClaim>(new DirectoryClaim(descriptor));
}

// Closing drops the lock; the file stays.
DirectoryClaim::~DirectoryClaim() { close(descriptor_); }

}  // namespace talven::talgrab
