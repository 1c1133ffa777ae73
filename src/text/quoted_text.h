#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace talven::platform {

// Longest piece of a user's input that a message repeats.
inline constexpr size_t kQuotedTextLimit = 80;

// `text` in single quotes, fit for a one-line message: control bytes and the backslash escaped (\n,
// \t, \xHH), cut after kQuotedTextLimit characters with "..." after the closing quote.
std::string QuoteForMessage(std::string_view text);

}  // namespace talven::platform
