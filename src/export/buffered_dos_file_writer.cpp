/*
 * Gathers bytes in a buffer that goes to DOS once full or on Flush, so Failed covers the last
 * bytes only after a final Flush.
 */
#include "export/buffered_dos_file_writer.h"

#include <algorithm>

namespace talven::image_export {

void BufferedDosFileWriter::PutBytes(std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    if (used_ == buffer_.size()) Flush();
    const std::size_t count = std::min(bytes.size(), buffer_.size() - used_);
    std::copy_n(bytes.begin(), count, buffer_.begin() + static_cast<std::ptrdiff_t>(used_));
    used_ += count;
    bytes = bytes.subspan(count);
  }
}

void BufferedDosFileWriter::Flush() {
  if (used_ > 0 && !failed_) {
    const platform::DosResult<uint16_t> written = files_.Write(handle_, std::span(buffer_.data(), used_));
    failed_ = !written.Ok() || written.value != used_;
  }
  // Emptied after a failure too: a buffer left full would keep PutBytes looping with a count of 0.
  used_ = 0;
}

}  // namespace talven::image_export
