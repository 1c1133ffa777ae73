#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace talven::grabber {

// The lock a grabber holds on its directory for as long as it runs, so that a second program given
// the same directory is refused at its start instead of writing, pruning and uploading beside the
// first. The lock is the kernel's (flock on DIR/.grabber.lock): it goes with the process, also
// when the process is killed, so a crash leaves nothing to clear by hand. The file names the holder.
class DirectoryLock {
 public:
  static constexpr std::string_view kLockName = ".grabber.lock";

  // The lock, or nothing with why not in `refusal`: "'DIR' is in use by another grabber (process
  // N)", or the system's reason when the lock file cannot be made.
  static std::optional<DirectoryLock> Take(const std::filesystem::path& directory, std::string& refusal);

  DirectoryLock(DirectoryLock&& other) noexcept;
  DirectoryLock& operator=(DirectoryLock&& other) noexcept;
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  ~DirectoryLock();

 private:
  explicit DirectoryLock(int descriptor) : descriptor_(descriptor) {}
  int descriptor_ = -1;
};

}  // namespace talven::grabber
