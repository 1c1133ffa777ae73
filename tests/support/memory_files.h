/*
 * Serves the viewer's file and heap calls from memory and lets a test bring about failures:
 * missing files, read-only files and a heap that runs out. Names are upper-cased both when stored
 * and when looked up. A handle is an index into open_, whose entries point at the bytes in files_;
 * map nodes do not move, so adding other files leaves open handles good.
 */
#pragma once
#include <cstring>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "viewer/viewer_files.h"

namespace talven::testing {

// Files held in memory, named case-insensitively, for the viewer's tests.
class MemoryFiles final : public viewer::ViewerFiles {
 public:
  size_t free_heap = 480 * 1024;
  int heap_checks_until_full = -1;  // after this many heap checks the heap has no free block; -1 never
  std::function<void()> on_close;   // runs after every close
  int open_count = 0;
  int close_count = 0;

  void Add(const std::string& name, std::vector<uint8_t> bytes) { files_[Upper(name)] = std::move(bytes); }
  void Add(const std::string& name, std::string_view text) {
    Add(name, std::vector<uint8_t>(text.begin(), text.end()));
  }
  void MakeReadOnly(const std::string& name) { read_only_.push_back(Upper(name)); }

  std::vector<std::string> opened_names;  // every name an open was asked for

  // Errors are negated codes and handles start at 0, so a caller must test for negative, not for
  // zero. A missing file is reported before a read-only one, and a read-only file can still be
  // opened for reading.
  int Open(std::string_view name, bool read_write) override {
    opened_names.emplace_back(name);
    const std::string key = Upper(std::string(name));
    const auto found = files_.find(key);
    if (found == files_.end()) return -kFileNotFound;
    for (const std::string& locked : read_only_)
      if (read_write && locked == key) return -kAccessDenied;
    ++open_count;
    for (size_t handle = 0; handle < open_.size(); ++handle) {
      // The lowest closed slot is used again: with 0 and 1 open, closing 0 makes the next open
      // return 0.
      if (open_[handle].bytes == nullptr) {
        open_[handle] = Open_{&found->second, 0};
        return static_cast<int>(handle);
      }
    }
    open_.push_back(Open_{&found->second, 0});
    return static_cast<int>(open_.size() - 1);
  }
  long Read(int handle, std::span<uint8_t> buffer) override {
    Open_& file = open_.at(static_cast<size_t>(handle));
    const size_t count = std::min(buffer.size(), file.bytes->size() - file.position);
    // An empty file may have a null data pointer, which memcpy must not be given.
    if (count > 0) std::memcpy(buffer.data(), file.bytes->data() + file.position, count);
    file.position += count;
    return static_cast<long>(count);
  }
  void Close(int handle) override {
    open_.at(static_cast<size_t>(handle)).bytes = nullptr;
    ++close_count;
    // The slot is already free and the close counted when the hook runs.
    if (on_close) on_close();
  }
  size_t LargestFreeBlock() override {
    // With a start value of 2, two checks return free_heap and the third and later ones return 0,
    // because the counter stays at 0.
    if (heap_checks_until_full == 0) return 0;
    if (heap_checks_until_full > 0) --heap_checks_until_full;
    return free_heap;
  }

 private:
  struct Open_ {
    const std::vector<uint8_t>* bytes;
    size_t position;
  };
  static std::string Upper(std::string name) {
    // toupper is undefined for negative values, hence the step through unsigned char.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
  }
  std::map<std::string, std::vector<uint8_t>> files_;
  std::vector<std::string> read_only_;
  std::vector<Open_> open_;
};

}  // namespace talven::testing
