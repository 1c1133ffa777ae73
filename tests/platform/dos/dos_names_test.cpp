/*
 * Checks the two pure name functions with tables: one turns a host string into an upper-case 8.3
 * name or an error, the other matches such a name against a search pattern. Neither touches the
 * disk.
 */
#include "platform/dos/dos_names.h"

#include <gtest/gtest.h>

#include <string>

namespace talven::platform {
namespace {

struct NameCase {
  std::string name;
  std::string dos_name;  // empty when refused
  uint16_t error;
};

TEST(DosFileNameTest, AcceptsPlainEightThreeNamesInUpperCaseAndRefusesTheRest) {
  // Syntax and device names fail differently: anything that is not a plain 8.3 name gives path not
  // found, while a reserved device gives access denied, with or without an extension. CONSOLE and
  // COM0 only resemble devices and pass. A trailing dot is dropped, so "NAME." becomes "NAME". The
  // explicit lengths 8 and 6 keep the embedded zero bytes in the strings.
  const NameCase cases[] = {
      {"abcdefgh.gif", "ABCDEFGH.GIF", dos_error::kNone},
      {"tlv.PIC", "TLV.PIC", dos_error::kNone},
      {"README", "README", dos_error::kNone},
      {"NAME.", "NAME", dos_error::kNone},
      {"A~1$_-!#.{}@", "A~1$_-!#.{}@", dos_error::kNone},
      {"CONSOLE.GIF", "CONSOLE.GIF", dos_error::kNone},
      {"COM0.GIF", "COM0.GIF", dos_error::kNone},
      {"", "", dos_error::kPathNotFound},
      {".gif", "", dos_error::kPathNotFound},
      {"..", "", dos_error::kPathNotFound},
      {"ABCDEFGHI.GIF", "", dos_error::kPathNotFound},
      {"ABC.GIFF", "", dos_error::kPathNotFound},
      {"A.B.GIF", "", dos_error::kPathNotFound},
      {"../X.GIF", "", dos_error::kPathNotFound},
      {"SUB\\X.GIF", "", dos_error::kPathNotFound},
      {"/tmp/X", "", dos_error::kPathNotFound},
      {"C:X.GIF", "", dos_error::kPathNotFound},
      {"*.GIF", "", dos_error::kPathNotFound},
      {"A?.GIF", "", dos_error::kPathNotFound},
      {"A B.GIF", "", dos_error::kPathNotFound},
      {"A|B.GIF", "", dos_error::kPathNotFound},
      {"A\tB.GIF", "", dos_error::kPathNotFound},
      {std::string("AB\0H.gif", 8), "", dos_error::kPathNotFound},
      {std::string("\0H.gif", 6), "", dos_error::kPathNotFound},
      {"\xE9T\xE9.GIF", "", dos_error::kPathNotFound},
      {"CON", "", dos_error::kAccessDenied},
      {"nul.gif", "", dos_error::kAccessDenied},
      {"PRN.GIF", "", dos_error::kAccessDenied},
      {"aux", "", dos_error::kAccessDenied},
      {"COM1.GIF", "", dos_error::kAccessDenied},
      {"LPT1", "", dos_error::kAccessDenied},
      {"CLOCK$", "", dos_error::kAccessDenied},
  };
  for (const NameCase& c : cases) {
    const DosResult<std::string> result = DosFileName(c.name);
    EXPECT_EQ(result.error, c.error) << c.name;
    EXPECT_EQ(result.value, c.dos_name) << c.name;
  }
}

TEST(DosPatternTest, MatchesFieldByFieldLikeTheDirectorySearch) {
  struct {
    const char* name;
    const char* pattern;
    bool matches;
  } cases[] = {
      {"A.GIF", "*.GIF", true},
      {"ABCDEFGH.GIF", "*.GIF", true},
      {"A.GI", "*.GIF", false},
      {"A", "*.GIF", false},
      {"A.GIF", "*.*", true},
      {"A", "*.*", true},
      {"A", "*", true},
      {"A.GIF", "*", false},
      {"AB.GIF", "A?.GIF", true},
      {"A.GIF", "A?.GIF", true},
      {"ABC.GIF", "A?.GIF", false},
      {"TLV.PIC", "TLV.PIC", true},
      {"TLV.PIC", "T*X.PIC", true},  // a '*' ends its field
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesDosPattern(c.name, c.pattern), c.matches) << c.name << " " << c.pattern;
  }
}

}  // namespace
}  // namespace talven::platform
