/*
 * Finds a DOS file name in the current directory and opens, reads and closes the file through
 * POSIX calls. Failures come back as negated error codes, so that a result of zero or more is a
 * handle or a byte count. Open checks the form of the name first and then lists the directory,
 * because the file system may need the entry's exact spelling.
 */
#include "viewer/directory_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

namespace talven::viewer {

namespace {
constexpr size_t kLongestBase = 8;
constexpr size_t kLongestExtension = 3;

// "PIC.GIF" passes; "A.B.C" fails because its extension part "B.C" holds a dot, and "." and ".."
// fail on an empty base. Refusing slashes keeps the lookup within the current directory.
bool IsDosName(std::string_view name) {
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > kLongestBase || extension.size() > kLongestExtension) return false;
  for (const std::string_view part : {base, extension}) {
    for (const char c : part) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < '!' || byte == '.' || std::string_view("\"*+,/:;<=>?[\\]|").find(c) != std::string_view::npos) {
        return false;
      }
    }
  }
  return true;
}

// The entry of the current directory whose name equals `name` but for case.
std::string FindEntry(std::string_view name) {
  const std::unique_ptr<DIR, int (*)(DIR*)> directory(opendir("."), closedir);
  if (!directory) return {};
  const std::string wanted(name);
  while (const dirent* entry = readdir(directory.get())) {
    // If several entries differ only in case, the first one listed wins.
    if (strcasecmp(entry->d_name, wanted.c_str()) == 0) return entry->d_name;
  }
  return {};
}
}  // namespace

int DirectoryFiles::Open(std::string_view name, bool read_write) {
  if (!IsDosName(name)) return -kFileNotFound;
  const std::string found = FindEntry(name);
  if (found.empty()) return -kFileNotFound;
  const int handle = open(found.c_str(), (read_write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (handle < 0) return errno == ENOENT ? -kFileNotFound : -kAccessDenied;
  return handle;
}

long DirectoryFiles::Read(int handle, std::span<uint8_t> buffer) {
  size_t total = 0;
  // read() may deliver less than asked, so it is repeated until the buffer is full; a short total
  // therefore means the end of the file.
  while (total < buffer.size()) {
    const ssize_t got = read(handle, buffer.data() + total, buffer.size() - total);
    if (got < 0 && errno == EINTR) continue;
    // An error discards the count of bytes already read by this call.
    if (got < 0) return -kAccessDenied;
    if (got == 0) break;
    total += static_cast<size_t>(got);
  }
  return static_cast<long>(total);
}

void DirectoryFiles::Close(int handle) { close(handle); }

}  // namespace talven::viewer
