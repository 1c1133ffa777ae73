// Feeds arbitrary names and paths to the DOS name rules: a typed save name through the name check,
// the wildcard match and the DOS file services (open, create, the safe replacement a save writes
// through), and a program path through the path map that finds the auxiliary program. No name may
// reach outside the current directory, nothing may be left behind but a file created under its DOS
// spelling, and a path with a drive or a leading backslash is found inside that drive's directory.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/dos_path_map.h"
#include "support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using talven::platform::DosAccess;
using talven::platform::DosFiles;

// A drives directory with a program on C: and D:, a current directory with a picture list and a
// subdirectory, and a program outside both.
struct Tree {
  Tree() {
    fs::create_directories(drives / "drive_c" / "KOVRA");
    fs::create_directories(drives / "drive_d" / "Tools");
    fs::create_directories(current / "PICS");
    for (const fs::path& file :
         {drives / "drive_c" / "KOVRA" / "VEK.EXE", drives / "drive_c" / "kovra" / "vek",
          drives / "drive_d" / "Tools" / "prog", root.Path() / "OUTSIDE.EXE"}) {
      std::ofstream(file) << "x";
    }
    Restore();
    before = Listing();
  }
  // Every path under the root, with the size of each file.
  std::set<std::string> Listing() const {
    std::set<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root.Path())) {
      entries.insert(entry.path().string() +
                     (entry.is_regular_file() ? " " + std::to_string(entry.file_size()) : std::string("/")));
    }
    return entries;
  }
  // The current directory as it was: the list back at its size, anything new removed.
  void Restore() const {
    for (const auto& entry : fs::directory_iterator(current)) {
      const std::string name = entry.path().filename().string();
      if (name != "TLV.PIC" && name != "PICS") fs::remove_all(entry.path());
    }
    std::ofstream(current / "TLV.PIC") << "A.GIF\r\n";
  }

  talven::testing::ScratchDirectory root;
  fs::path drives = root.Path() / "drives";
  fs::path current = root.Path() / "work";
  std::set<std::string> before;
};

bool Inside(const fs::path& path, const fs::path& directory) {
  const std::string canonical = fs::weakly_canonical(path).string();
  const std::string top = fs::weakly_canonical(directory).string();
  return canonical.size() > top.size() && canonical.compare(0, top.size(), top) == 0 &&
         canonical[top.size()] == '/';
}

void CheckName(const Tree& tree, std::string_view name, std::string_view pattern) {
  const auto dos_name = talven::platform::DosFileName(name);
  if (dos_name.Ok()) {
    const std::string& spelling = dos_name.value;
    // A plain 8.3 name in upper case, which the rules take again unchanged and which matches itself.
    if (spelling.empty() || spelling.size() > 12 || talven::platform::UpperAscii(spelling) != spelling ||
        std::count(spelling.begin(), spelling.end(), '.') > 1 ||
        talven::platform::DosFileName(spelling).value != spelling ||
        !talven::platform::MatchesDosPattern(spelling, spelling) ||
        !talven::platform::MatchesDosPattern(spelling, "*.*"))
      __builtin_trap();
  }
  talven::platform::MatchesDosPattern(dos_name.value, pattern);

  DosFiles files(tree.current);
  if (const auto opened = files.Open(name, DosAccess::kRead); opened.Ok()) files.Close(opened.value);
  // A replacement never committed leaves nothing behind, as a failed save.
  if (const auto replacement = files.CreateReplacement(name); replacement.Ok()) {
    const std::array<uint8_t, 3> bytes{'G', 'I', 'F'};
    files.Write(replacement.value, bytes);
    files.Close(replacement.value);
  }
  if (tree.Listing() != tree.before) __builtin_trap();
  // A created file is the DOS spelling in the current directory, and nothing else changes.
  if (const auto created = files.Create(name); created.Ok()) {
    files.Close(created.value);
    if (!dos_name.Ok()) __builtin_trap();
    std::set<std::string> expected = tree.before;
    const fs::path list = tree.current / "TLV.PIC";
    if (dos_name.value == "TLV.PIC") {
      expected.erase(list.string() + " 7");
      expected.insert(list.string() + " 0");
    } else {
      expected.insert((tree.current / dos_name.value).string() + " 0");
    }
    if (tree.Listing() != expected) __builtin_trap();
    tree.Restore();
  }
}

void CheckPath(const Tree& tree, std::string_view dos_path) {
  const talven::platform::DosPathMap map(tree.drives);
  const talven::platform::DosPathMap::Lookup found = map.FindFile(dos_path, tree.current);
  if (!found.path) {
    if (found.error == 0) __builtin_trap();
    return;
  }
  // The file as the program would start it: the path's string up to its first code 0.
  const std::string host_path = found.path->string();
  const fs::path started(host_path.substr(0, host_path.find('\0')));
  if (!fs::is_regular_file(started)) __builtin_trap();
  const bool on_a_drive = dos_path.size() >= 2 && dos_path[1] == ':';
  const bool from_the_root = !dos_path.empty() && (dos_path[0] == '\\' || dos_path[0] == '/');
  if (on_a_drive && !Inside(started, map.DriveDirectory(dos_path[0]))) __builtin_trap();
  if (from_the_root && !Inside(started, map.DriveDirectory(talven::platform::DosPathMap::kCurrentDrive)))
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Tree tree;
  FuzzedDataProvider provider(data, size);
  const std::string name = provider.ConsumeRandomLengthString(32);
  const std::string pattern = provider.ConsumeRandomLengthString(16);
  const std::string dos_path = provider.ConsumeRemainingBytesAsString();
  CheckName(tree, name, pattern);
  CheckPath(tree, dos_path);
  return 0;
}
