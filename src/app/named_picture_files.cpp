/*
 * Serves the viewer a fixed set of host files as if they were DOS files, matching them by
 * upper-case file name instead of by path. Check should pass before an object is built, because
 * the constructor takes its paths unexamined and Open settles for the first one that matches. Open
 * hands out an index into open_files_, which Read and Close then take. A slot without a descriptor
 * stands for the list text in memory, and the other open slots wrap a host descriptor. Failures
 * come back as negated DOS error codes.
 */
#include "app/named_picture_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>

#include "platform/dos/dos_errors.h"
#include "text/quoted_text.h"
#include "viewer/viewer_program.h"

namespace talven::app {

namespace {

// Upper case, because it is compared with the result of ListedName, which has already been raised.
constexpr std::string_view kPictureExtension = ".GIF";
constexpr uint16_t kInvalidHandle = platform::dos_error::kInvalidHandle;
constexpr mode_t kAnyWriteBits = 0222;

// Raises ASCII letters only and leaves other bytes alone, so the result does not depend on the
// locale.
std::string Upper(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  return upper;
}

// The name as the list shows it and the prompt matches it.
std::string ListedName(const std::string& path) {
  return Upper(std::filesystem::path(path).filename().string());
}

}  // namespace

// Stops at the first path that fails. Giving the same path twice counts as two files of one name.
std::optional<std::string> NamedPictureFiles::Check(const std::vector<std::string>& paths) {
  std::map<std::string, std::string> seen;
  for (const std::string& path : paths) {
    const std::string quoted = platform::QuoteForMessage(path);
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error) || access(path.c_str(), R_OK) != 0)
      return "cannot read picture " + quoted;
    const std::string name = ListedName(path);
    // With a limit of 13 and four characters of extension, up to nine remain for the name itself.
    // A file called just ".gif" is refused by the second test.
    if (name.size() > kLongestName || name.size() <= kPictureExtension.size() ||
        !name.ends_with(kPictureExtension))
      return "cannot view " + quoted + ": the picture prompt takes names of up to " +
             std::to_string(kLongestName - kPictureExtension.size()) + " characters and adds .GIF";
    // emplace leaves an existing entry in place, so on a clash earlier->second is still the path
    // that came first.
    const auto [earlier, added] = seen.emplace(name, path);
    if (!added)
      return "cannot view both " + platform::QuoteForMessage(earlier->second) + " and " + quoted +
             ": the prompt names them alike";
  }
  return std::nullopt;
}

NamedPictureFiles::NamedPictureFiles(std::vector<std::string> paths, platform::DosFiles& dos)
    : paths_(std::move(paths)), dos_(dos) {
  // Lines end as the command interpreter ends them.
  for (const std::string& path : paths_) list_ += ListedName(path) + "\r\n";
}

// Releases the descriptors of handles that were never closed; Close skips the slots already free.
NamedPictureFiles::~NamedPictureFiles() {
  for (size_t handle = 0; handle < open_files_.size(); ++handle) Close(static_cast<int>(handle));
}

int NamedPictureFiles::Open(std::string_view name, bool read_write) {
  const std::string wanted = Upper(name);
  // The descriptor keeps its default of -1 here, which is what marks the slot as the list when the
  // branch below is skipped.
  OpenFile file{.in_use = true};
  if (wanted != Upper(viewer::ViewerProgram::kListFileName)) {
    const auto named = std::find_if(paths_.begin(), paths_.end(), [&wanted](const std::string& path) {
      return ListedName(path) == wanted;
    });
    if (named == paths_.end()) return -kFileNotFound;
    // DOS's read-only attribute, played by the permission bits as the PC's own files play it: opening
    // for writing is refused even to root.
    struct stat status {};
    if (read_write && (stat(named->c_str(), &status) != 0 || (status.st_mode & kAnyWriteBits) == 0))
      return -kAccessDenied;
    // Opened for reading even when read_write is set; that flag matters only for the refusal
    // above.
    file.descriptor = open(named->c_str(), O_RDONLY | O_CLOEXEC);
    if (file.descriptor < 0) return errno == ENOENT ? -kFileNotFound : -kAccessDenied;
  }
  // The lowest free slot is reused: with 0 and 1 open, closing 0 makes the next Open return 0
  // again.
  const auto free_slot =
      std::find_if(open_files_.begin(), open_files_.end(), [](const OpenFile& open) { return !open.in_use; });
  if (free_slot != open_files_.end()) {
    *free_slot = file;
    return static_cast<int>(free_slot - open_files_.begin());
  }
  open_files_.push_back(file);
  return static_cast<int>(open_files_.size() - 1);
}

long NamedPictureFiles::Read(int handle, std::span<uint8_t> buffer) {
  if (handle < 0 || static_cast<size_t>(handle) >= open_files_.size()) return -long{kInvalidHandle};
  OpenFile& file = open_files_[static_cast<size_t>(handle)];
  if (!file.in_use) return -long{kInvalidHandle};
  if (file.descriptor < 0) {
    // position never passes the end of list_, since it grows by count alone, so the subtraction
    // cannot wrap. At the end count is 0, the same answer read gives at the end of a file.
    const size_t count = std::min(buffer.size(), list_.size() - file.position);
    std::copy_n(list_.begin() + static_cast<std::ptrdiff_t>(file.position), count, buffer.begin());
    file.position += count;
    return static_cast<long>(count);
  }
  ssize_t got = 0;
  do {
    got = read(file.descriptor, buffer.data(), buffer.size());
  } while (got < 0 && errno == EINTR);
  return got < 0 ? -long{platform::dos_error::kReadFault} : static_cast<long>(got);
}

void NamedPictureFiles::Close(int handle) {
  if (handle < 0 || static_cast<size_t>(handle) >= open_files_.size()) return;
  OpenFile& file = open_files_[static_cast<size_t>(handle)];
  if (file.in_use && file.descriptor >= 0) close(file.descriptor);
  // Resetting the slot frees it for Open and makes a second Close of the same handle do nothing,
  // so a descriptor is not closed twice.
  file = OpenFile{};
}

}  // namespace talven::app
