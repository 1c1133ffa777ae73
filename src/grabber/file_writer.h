#pragma once
#include <cstdint>
#include <filesystem>
#include <span>

namespace talven::grabber {

// Replaces whole files, so that a reader sees the old file or the new one, never a part of either.
class FileWriter {
 public:
  virtual ~FileWriter() = default;
  // Puts `bytes` under `path`; 0, or the system's error number when the file could not be written,
  // in which case an older file under the name is left as it was.
  virtual int Replace(const std::filesystem::path& path, std::span<const uint8_t> bytes) = 0;
};

// Writes to a temporary name in the file's own directory, flushes it to the disk and renames it over
// the name. The temporary name starts with a dot and never looks like a picture's.
class AtomicFileWriter final : public FileWriter {
 public:
  int Replace(const std::filesystem::path& path, std::span<const uint8_t> bytes) override;

 private:
  unsigned temporary_count_ = 0;
};

}  // namespace talven::grabber
