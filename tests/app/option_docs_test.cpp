#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "app/option_table.h"

// The manual pages and the README say what the programs' tables of options and keys say: each option
// --help lists, with a value or without, and each key, in the menu or not.
namespace talven::app {
namespace {

const std::string kSourceDir = TALVEN_SOURCE_DIR;

std::string FileText(const std::string& path) {
  std::ifstream file(path);
  EXPECT_TRUE(file) << path;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The lines of an mdoc section, from ".Sh NAME" to the next section.
std::vector<std::string> SectionLines(const std::string& page, const std::string& name) {
  std::istringstream text(page);
  std::vector<std::string> lines;
  bool inside = false;
  for (std::string line; std::getline(text, line);) {
    if (line.starts_with(".Sh "))
      inside = line == ".Sh " + name;
    else if (inside)
      lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream text(line);
  std::vector<std::string> words;
  for (std::string word; text >> word;) words.push_back(word);
  return words;
}

// mdoc writes a minus as "\-".
std::string Unescaped(std::string word) {
  for (size_t at = word.find("\\-"); at != std::string::npos; at = word.find("\\-", at)) word.erase(at, 1);
  return word;
}

using Options = std::set<std::pair<std::string, bool>>;  // "--name" or "-h", and whether it takes a value

Options HelpOptions(bool viewer) {
  Options options;
  for (const OptionEntry& entry : OptionTable()) {
    if (entry.listed == Listed::kNowhere || (viewer && entry.listed == Listed::kSpectrogram)) continue;
    options.emplace("--" + std::string(entry.name), !entry.argument.empty());
    if (entry.short_name != '\0') options.emplace(std::string{'-', entry.short_name}, false);
  }
  return options;
}

// The options an OPTIONS section's items name: "Fl -name", a value when "Ar" (or "Qq Ar") follows.
Options ManualOptions(const std::string& page) {
  Options options;
  for (const std::string& line : SectionLines(page, "OPTIONS")) {
    if (!line.starts_with(".It ")) continue;
    const std::vector<std::string> words = Words(line);
    for (size_t i = 0; i + 1 < words.size(); ++i) {
      if (words[i] != "Fl") continue;
      size_t next = i + 2;
      if (next < words.size() && words[next] == "Qq") ++next;
      options.emplace("-" + words[i + 1], next < words.size() && words[next] == "Ar");
    }
  }
  return options;
}

TEST(OptionDocsTest, ManualPagesListTheOptionsHelpLists) {
  EXPECT_EQ(ManualOptions(FileText(kSourceDir + "/dist/talven.1")), HelpOptions(false));
  EXPECT_EQ(ManualOptions(FileText(kSourceDir + "/dist/talview.1")), HelpOptions(true));
}

// The README's table of options: "| `--name VALUE` |", several in one cell separated by commas.
TEST(OptionDocsTest, ReadmeListsTheOptionsHelpLists) {
  std::istringstream readme(FileText(kSourceDir + "/README.md"));
  Options listed;
  for (std::string line; std::getline(readme, line);) {
    if (!line.starts_with("| `--")) continue;
    const std::string cell = line.substr(2, line.find(" |", 2) - 2);
    for (size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open + 1)) {
      const size_t close = cell.find('`', open + 1);
      const std::vector<std::string> words = Words(cell.substr(open + 1, close - open - 1));
      listed.emplace(words[0], words.size() > 1);
      open = close;
    }
  }
  Options expected = HelpOptions(false);
  for (const char* name : {"--help", "-h", "--version", "-V"}) {
    std::erase_if(expected, [name](const auto& option) { return option.first == name; });
  }
  EXPECT_EQ(listed, expected);
}

using Keys = std::set<std::pair<std::string, bool>>;  // a key, and whether it works in the menu only

Keys TableKeys() {
  Keys keys;
  for (const KeyEntry& entry : KeyTable()) {
    for (const std::string& key : Words(std::string(entry.keys))) keys.emplace(key, entry.in_menu);
  }
  return keys;
}

TEST(OptionDocsTest, ManualPageAndReadmeListTheKeysHelpLists) {
  // The manual page: the KEYS section's first list, then the menu's after "In the utilities menu:".
  Keys manual;
  bool in_menu = false;
  for (const std::string& line : SectionLines(FileText(kSourceDir + "/dist/talven.1"), "KEYS")) {
    if (line.starts_with("In the utilities menu")) in_menu = true;
    const std::vector<std::string> words = Words(line);
    if (words.size() >= 3 && words[0] == ".It" && words[1] == "Ic")
      manual.emplace(Unescaped(words[2]), in_menu);
  }
  EXPECT_EQ(manual, TableKeys());

  // The README's table: "| `F3` (menu) |", "| `+`, `-` |"; the mouse rows name no key in backticks.
  std::istringstream readme(FileText(kSourceDir + "/README.md"));
  Keys listed;
  bool in_table = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.starts_with("## ")) in_table = line == "## Keys and mouse";
    if (!in_table || !line.starts_with("| `")) continue;
    const std::string cell = line.substr(2, line.find(" |", 2) - 2);
    const bool menu = cell.find("(menu)") != std::string::npos;
    for (size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open + 1)) {
      const size_t close = cell.find('`', open + 1);
      listed.emplace(cell.substr(open + 1, close - open - 1), menu);
      open = close;
    }
  }
  EXPECT_EQ(listed, TableKeys());
}

}  // namespace
}  // namespace talven::app
