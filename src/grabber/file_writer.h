#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace talven::grabber {

// Replaces whole files, so that a reader sees the old file or the new one, never a part of either.
class FileWriter {
 public:
  virtual ~FileWriter() = default;
  // Puts `bytes` under `path`; 0, or the system's error number when the file could not be written,
  // in which case an older file under the name is left as it was.
  virtual int Replace(const std::filesystem::path& path, std::span<const uint8_t> bytes) = 0;
  // The same with the file's bytes in pieces, one after another: a large file made of parts that lie
  // elsewhere needs no copy of the whole. By default the pieces are joined and handed to Replace.
  virtual int ReplacePieces(const std::filesystem::path& path,
                            std::span<const std::span<const uint8_t>> pieces);
};

// Writes to a temporary name in the file's own directory (".NAME.PID-N.tmp": it starts with a dot
// and never looks like a picture's), flushes it to the disk, renames it over the name and flushes
// the directory, so that the new name survives a power cut as well.
class AtomicFileWriter final : public FileWriter {
 public:
  int Replace(const std::filesystem::path& path, std::span<const uint8_t> bytes) override;
  int ReplacePieces(const std::filesystem::path& path,
                    std::span<const std::span<const uint8_t>> pieces) override;

 private:
  unsigned temporary_count_ = 0;
};

// Whether a file name is one of AtomicFileWriter's temporary names.
bool IsTemporaryName(std::string_view name);
// Removes the temporary files a writer that crashed left in the directory, and only those; call it
// holding the directory's lock (DirectoryLock), so that no other writer's file goes. How many went.
int RemoveLeftoverTemporaries(const std::filesystem::path& directory);

}  // namespace talven::grabber
