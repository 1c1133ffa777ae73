/*
 * Runs command tails through the built-in interpreter in a scratch directory and checks the
 * redirected listing, the console lines and the files left behind. The listing is judged twice:
 * line by line as text, and through a model of the picture viewer, which has to find the names in
 * it again. That second view is why headings and summary lines must begin with a blank, while name
 * rows begin with a capital letter.
 */
#include "platform/dos/command_interpreter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/dos/wide_listing.h"
#include "support/scratch_directory.h"

namespace talven::platform {
namespace {

// The picture viewer's rules for its list file: a line (cut at 255 characters) is a file row when it
// starts with a capital letter, an empty line when the last non-empty one did; in a file row tabs become
// blanks and each ".GIF" six blanks. Returns the rows the viewer shows, in order.
std::vector<std::string> RowsTheViewerShows(const std::string& list_file) {
  constexpr std::size_t kLineLimit = 255;
  std::vector<std::string> rows;
  std::istringstream lines(list_file);
  // Kept across lines on purpose: an empty line inherits the verdict of the last non-empty one.
  // The empty line that opens a listing meets '\0' and is skipped, and the one after " Directory
  // of" meets a blank and is skipped too.
  char first = '\0';
  for (std::string line; std::getline(lines, line);) {
    if (line.size() > kLineLimit) line.resize(kLineLimit);
    if (!line.empty()) first = line.front();
    if (first < 'A' || first > 'Z') continue;
    for (char& c : line) {
      if (c == '\t') c = ' ';
    }
    // Each replacement turns four characters into six, so the search resumes six further on, just
    // behind the blanks. A name column of 15 thus becomes 17 wide, as the expected rows show.
    for (std::size_t at = line.find(".GIF"); at != std::string::npos; at = line.find(".GIF", at + 6)) {
      line.replace(at, 4, 6, ' ');
    }
    // The blanks put in above can push a line past the limit again, two characters for each name.
    if (line.size() > kLineLimit) line.resize(kLineLimit);
    rows.push_back(line);
  }
  return rows;
}

std::string WithoutTrailingBlanks(std::string text) {
  // For a text of blanks only, the search gives npos, and npos + 1 wraps to 0, so everything is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The interpreter is declared last because it is built from the file services and writes to the
// console vector; both must exist before it and outlive it.
class CommandInterpreterTest : public ::testing::Test {
 protected:
  CommandInterpreterTest() { files.SetCurrentDirectory(directory.Path()); }

  std::string ListPictures() {
    // The list is asked for as tlv.PIC but read back as TLV.PIC, since a newly created file takes
    // the upper-case name. A test that leaves a list in another case has to read it under that
    // name instead.
    interpreter.Run("/C DIR *.GIF/W > tlv.PIC");
    return directory.ReadFile("TLV.PIC");
  }

  testing::ScratchDirectory directory;
  DosFiles files;
  std::vector<std::string> console;
  CommandInterpreter interpreter{files, [this](std::string_view line) { console.emplace_back(line); }};
};

TEST_F(CommandInterpreterTest, ViewerReadsNamesFromListingsOfZeroOneAndManyPictures) {
  const std::vector<std::string> names = {"A.GIF",        "B2.GIF",  "CC.GIF",  "SPEC1.GIF",
                                          "LONGNAME.GIF", "X-Y.GIF", "Z_1.GIF", "QQ.GIF",
                                          "R.GIF",        "S.GIF",   "T.GIF",   "ABCDEFGH.GIF"};
  struct Case {
    std::size_t pictures;
    std::vector<std::string> rows;  // without their trailing blanks
  };
  // Names come out sorted, five to a line, so twelve pictures fill rows of 5, 5 and 2. With no
  // picture the message itself starts with a capital and is shown as a row.
  const std::vector<Case> cases = {
      {0, {"File not found"}},
      {1, {"A"}},
      {12,
       {"A                ABCDEFGH         B2               CC               LONGNAME",
        "QQ               R                S                SPEC1            T", "X-Y              Z_1"}},
  };
  for (const Case& c : cases) {
    // Clears the pictures and the list of the case before, so that the number of files matches the
    // case.
    for (const auto& entry : std::filesystem::directory_iterator(directory.Path())) {
      std::filesystem::remove(entry.path());
    }
    for (std::size_t i = 0; i < c.pictures; ++i) directory.WriteFile(names[i], "GIF87a");
    std::vector<std::string> rows = RowsTheViewerShows(ListPictures());
    for (std::string& row : rows) row = WithoutTrailingBlanks(row);
    EXPECT_EQ(rows, c.rows) << c.pictures << " pictures";
  }
}

TEST_F(CommandInterpreterTest, ListsOnlyPicturesWithDosNamesInUpperCase) {
  directory.WriteFile("small.gif", "");
  directory.WriteFile("Mixed.Gif", "");
  directory.WriteFile("toolongname.gif", "");
  directory.WriteFile("with space.gif", "");
  directory.WriteFile("NOTE.TXT", "");
  std::filesystem::create_directory(directory.Path() / "DIR.GIF");
  // Only the first two files qualify: the others have eleven characters before the dot, a blank in
  // the name, another extension, or are a directory.
  const std::vector<std::string> rows = RowsTheViewerShows(ListPictures());
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_EQ(WithoutTrailingBlanks(rows[0]), "MIXED            SMALL");
}

TEST_F(CommandInterpreterTest, ListingHasDosHeadingColumnsAndSummary) {
  directory.WriteFile("A.GIF", std::string(1000, 'x'));
  directory.WriteFile("BB.GIF", std::string(234, 'x'));
  const std::string listing = ListPictures();
  std::istringstream lines(listing);
  std::vector<std::string> all;
  for (std::string line; std::getline(lines, line);) all.push_back(line);
  ASSERT_EQ(all.size(), 7U) << listing;
  EXPECT_EQ(all[0], "");
  EXPECT_EQ(all[1], " Volume in drive C has no label");
  // A search backwards from position 0 can only match at the start, so this tests the prefix; the
  // rest of the line is left open.
  EXPECT_EQ(all[2].rfind(" Directory of ", 0), 0U);
  EXPECT_EQ(all[3], "");
  EXPECT_EQ(all[4], "A.GIF          BB.GIF");
  // The sizes 1000 and 234 add up to 1,234.
  EXPECT_EQ(all[5], "        2 file(s)          1,234 bytes");
  EXPECT_EQ(all[6].front(), ' ');
  EXPECT_TRUE(all[6].ends_with(" bytes free"));
}

TEST_F(CommandInterpreterTest, RedirectionFindsAnExistingListOfAnyCase) {
  directory.WriteFile("tlv.pic", "old");
  directory.WriteFile("A.GIF", "");
  interpreter.Run("/c dir *.gif /w >tlv.PIC");
  EXPECT_EQ(directory.Names(), (std::vector<std::string>{"A.GIF", "tlv.pic"}));
  // A single name is followed directly by the line end, without padding to the column width.
  EXPECT_NE(directory.ReadFile("tlv.pic").find("\nA.GIF\n"), std::string::npos);
}

TEST_F(CommandInterpreterTest, WhatCannotBeCarriedOutIsSaidAsDosSaysIt) {
  struct Case {
    const char* tail;
    const char* console;  // empty: nothing on the console
    const char* list;     // what TLV.PIC holds afterwards, or nullptr when there is none
  };
  // With a redirection, messages of the command go into the list and the console stays empty. Only
  // when the list itself cannot be created, or there is no redirection, does the message reach the
  // console.
  const Case cases[] = {
      {"/C COPY A B > tlv.PIC", "", "Bad command or file name\n"},
      {"/C DIR *.GIF/X > tlv.PIC", "", "Invalid switch - /X\n"},
      {"/C DIR *.GIF/W > a:\\tlv.PIC", "File creation error", nullptr},
      {"/C FOO", "Bad command or file name", nullptr},
      {"", "", nullptr},
  };
  for (const Case& c : cases) {
    console.clear();
    // A list left by the previous case would make the check for a missing one fail.
    std::filesystem::remove(directory.Path() / "TLV.PIC");
    interpreter.Run(c.tail);
    EXPECT_EQ(console.empty() ? "" : console.front(), std::string(c.console)) << c.tail;
    if (c.list == nullptr) {
      EXPECT_FALSE(std::filesystem::exists(directory.Path() / "TLV.PIC")) << c.tail;
    } else {
      EXPECT_EQ(directory.ReadFile("TLV.PIC"), c.list) << c.tail;
    }
  }
}

TEST(WideListing, ThousandsSeparators) {
  EXPECT_EQ(WithThousandsSeparators(0), "0");
  EXPECT_EQ(WithThousandsSeparators(999), "999");
  EXPECT_EQ(WithThousandsSeparators(1000), "1,000");
  EXPECT_EQ(WithThousandsSeparators(1234567890), "1,234,567,890");
}

}  // namespace
}  // namespace talven::platform
