#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/dos/dos_files.h"

namespace talven::image_export {

// Buffered byte writes to an open DOS file: bytes gather here and go to DOS in large writes. The first
// write that DOS refuses or shortens (a full disk) marks the output failed, and nothing more is written.
class BufferedDosFileWriter {
 public:
  static constexpr std::size_t kBufferBytes = 32768;

  BufferedDosFileWriter(platform::DosFiles& files, platform::DosHandle handle)
      : files_(files), handle_(handle) {}

  void PutByte(uint8_t byte) {
    if (used_ == buffer_.size()) Flush();
    buffer_[used_++] = byte;
  }
  void PutBytes(std::span<const uint8_t> bytes);
  void PutWord(uint16_t word) {  // little-endian, the PC's order
    PutByte(static_cast<uint8_t>(word & 0xFF));
    PutByte(static_cast<uint8_t>(word >> 8));
  }
  // Hands the gathered bytes to DOS.
  void Flush();
  bool Failed() const { return failed_; }

 private:
  platform::DosFiles& files_;
  platform::DosHandle handle_;
  std::array<uint8_t, kBufferBytes> buffer_{};
  std::size_t used_ = 0;
  bool failed_ = false;
};

}  // namespace talven::image_export
