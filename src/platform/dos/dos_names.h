#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/dos_errors.h"

namespace talven::platform {

inline constexpr std::size_t kDosBaseNameLength = 8;
inline constexpr std::size_t kDosExtensionLength = 3;

// Only a to z change: DOS upper-cases names itself, and nothing else is accepted in them here.
std::string UpperAscii(std::string_view text);

// The DOS spelling (upper case) of a file name in the current directory, or the error a DOS call gives
// for it: kPathNotFound for anything that is not a plain 8.3 name (a drive, a path separator, a wildcard,
// a control code or code 0, a part that is too long), kAccessDenied for a device name such as CON or
// NUL, which DOS would open as the device whatever the extension.
DosResult<std::string> DosFileName(std::string_view name);

// DOS wildcard matching on two DOS names, as the directory search does it: each is seen as its
// 8 + 3 character fields, '*' fills the rest of its field with '?', and '?' matches any character,
// the padding included. "*.GIF" thus matches every name with the extension GIF.
bool MatchesDosPattern(std::string_view dos_name, std::string_view pattern);

}  // namespace talven::platform
