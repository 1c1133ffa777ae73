// Feeds arbitrary files to the viewer as its picture list "TLV.PIC": read line by line with the row
// rules, every row drawn, then Esc at the name prompt. A list that can be read ends the viewer with
// exit code 0 after one key; the rows keep to the longest line and carry no tab.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/memory_files.h"
#include "support/test_machine.h"
#include "viewer/list_file.h"
#include "viewer/list_rows.h"
#include "viewer/viewer_program.h"

namespace {

constexpr uint8_t kEsc = 27;

void CheckRows(talven::testing::MemoryFiles& files) {
  talven::viewer::ListFile list(files, talven::viewer::ViewerProgram::kListFileName);
  if (list.Reset() != 0) __builtin_trap();
  talven::viewer::ListRows rows;
  std::string line;
  int error = 0;
  while (list.ReadLine(line, error)) {
    if (line.size() > talven::viewer::ListFile::kLongestLine) __builtin_trap();
    const std::optional<std::string> row = rows.Row(line);
    if (row && (row->size() > talven::viewer::ListRows::kLongestLine || row->find('\t') != std::string::npos))
      __builtin_trap();
  }
  if (error != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  talven::testing::MemoryFiles files;
  files.Add(std::string(talven::viewer::ViewerProgram::kListFileName),
            std::vector<uint8_t>(data, data + size));
  CheckRows(files);

  talven::testing::TestMachine test;
  int waits = 0;
  test.host.OnInputStarved([&] {
    if (++waits > 1) throw std::logic_error("the viewer waits for a second key after Esc");
    test.machine.Keys().PushAscii(kEsc);
  });
  talven::viewer::ViewerProgram viewer(test.machine, files);
  try {
    if (viewer.Run() != 0) __builtin_trap();
  } catch (const talven::testing::ProgramEnded&) {
    __builtin_trap();  // memory files never fail a read: the list must not end the program
  }
  if (waits != 1 || files.open_count != files.close_count) __builtin_trap();
  return 0;
}
