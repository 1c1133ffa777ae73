/*
 * Shortens a text to the limit if needed, then copies it byte by byte between single quotes with
 * escapes; the limit counts bytes of the input, so the escapes can make the result longer than
 * that.
 */
#include "text/quoted_text.h"

namespace talven::platform {

namespace {
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;
constexpr unsigned char kContinuationMask = 0xC0;
constexpr unsigned char kContinuationBits = 0x80;
constexpr std::string_view kHexDigits = "0123456789abcdef";

void AppendEscaped(unsigned char byte, std::string& out) {
  switch (byte) {
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\\':
      out += "\\\\";
      return;
    default:
      break;
  }
  // The byte is unsigned, so UTF-8 bytes from 0x80 up pass neither test and are copied unchanged;
  // 0x1B becomes \x1b.
  if (byte < kFirstPrintable || byte == kDelete) {
    out += "\\x";
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0x0F];
    return;
  }
  out += static_cast<char>(byte);
}
}  // namespace

std::string QuoteForMessage(std::string_view text) {
  const bool cut = text.size() > kQuotedTextLimit;
  if (cut) {
    // Cut before a whole UTF-8 character, never inside one.
    size_t end = kQuotedTextLimit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & kContinuationMask) == kContinuationBits) --end;
    // With a two-byte character at bytes 79 and 80, end has stepped back from 80 to 79 and the
    // whole character is left out.
    text = text.substr(0, end);
  }
  std::string out = "'";
  for (const char character : text) AppendEscaped(static_cast<unsigned char>(character), out);
  out += '\'';
  if (cut) out += "...";
  return out;
}

}  // namespace talven::platform
