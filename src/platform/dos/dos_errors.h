#pragma once
#include <cstdint>

namespace talven::platform {

// Error codes as DOS returns them in AX with the carry flag set. The viewer ends with one of these as
// its run-time I/O error, so they keep DOS's numbers.
namespace dos_error {
inline constexpr uint16_t kNone = 0;
inline constexpr uint16_t kInvalidFunction = 1;
inline constexpr uint16_t kFileNotFound = 2;
inline constexpr uint16_t kPathNotFound = 3;
inline constexpr uint16_t kTooManyOpenFiles = 4;
inline constexpr uint16_t kAccessDenied = 5;
inline constexpr uint16_t kInvalidHandle = 6;
inline constexpr uint16_t kNotEnoughMemory = 8;
inline constexpr uint16_t kInvalidFormat = 11;
inline constexpr uint16_t kInvalidAccessCode = 12;
inline constexpr uint16_t kInvalidData = 13;
inline constexpr uint16_t kWriteFault = 29;
inline constexpr uint16_t kReadFault = 30;
inline constexpr uint16_t kGeneralFailure = 31;
}  // namespace dos_error

// The outcome of a DOS call: a value when error is kNone.
template <typename T>
struct DosResult {
  T value{};
  uint16_t error = dos_error::kNone;
  bool Ok() const { return error == dos_error::kNone; }
};

}  // namespace talven::platform
