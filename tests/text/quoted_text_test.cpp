#include "text/quoted_text.h"

#include <gtest/gtest.h>

#include <string>

namespace talven::platform {
namespace {

// What a one-line message shows of a user's input: every byte that could break the line or be taken
// for an escape is written as one, and a long input is cut before a whole character.
TEST(QuotedTextTest, QuotesEscapesAndCuts) {
  const std::string eighty(kQuotedTextLimit, 'a');
  struct Case {
    const char* name;
    std::string text;
    std::string quoted;
  };
  for (const Case& c : {
           Case{"empty", "", "''"},
           Case{"plain", "out.png", "'out.png'"},
           Case{"line breaks and tab", "a\nb\rc\td", "'a\\nb\\rc\\td'"},
           Case{"backslash", "C:\\TLV", "'C:\\\\TLV'"},
           Case{"backslash before n stays two characters", "\\n", "'\\\\n'"},
           Case{"control bytes and delete", std::string("\x01\x1b\x7f", 3), "'\\x01\\x1b\\x7f'"},
           Case{"nul", std::string("a\0b", 3), "'a\\x00b'"},
           Case{"UTF-8 kept", "S\xc3\xa9", "'S\xc3\xa9'"},
           Case{"at the limit", eighty, "'" + eighty + "'"},
           Case{"over the limit", eighty + "b", "'" + eighty + "'..."},
           Case{"cut before a whole character", std::string(kQuotedTextLimit - 1, 'a') + "\xc3\xa9",
                "'" + std::string(kQuotedTextLimit - 1, 'a') + "'..."},
       }) {
    EXPECT_EQ(QuoteForMessage(c.text), c.quoted) << c.name;
  }
}

}  // namespace
}  // namespace talven::platform
