// Types arbitrary keys into the three entries an operator types into, each in a headless machine:
// the hours of F4 (in the utilities menu), the save name of F7 and the viewer's picture name. The
// first byte chooses the entry; the others are keys, 0xE0 and the next byte an extended key with that
// scan code, any other byte the key of that code. The keys come one at a time whenever the program
// waits for one, up to the key that ends the entry (Enter, added when there is none; for the viewer
// Esc, after as many names as the keys give). The program must then go on and end by itself with exit
// code 0, and a save must leave nothing in the directory but a picture under a DOS name.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "audio/audio_generators.h"
#include "core/main_program.h"
#include "platform/dos/dos_names.h"
#include "support/scratch_directory.h"
#include "support/scripted_frames.h"
#include "support/test_machine.h"
#include "viewer/dos_viewer_files.h"
#include "viewer/viewer_program.h"

namespace {

namespace fs = std::filesystem;
using talven::testing::TestMachine;

constexpr uint8_t kExtendedPrefix = 0xE0;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;
// Waits for a key after the last one was typed before the program is taken to hang.
constexpr int kWaitsAfterTheKeys = 1000;

enum class Entry { kHours, kSaveName, kPictureName };

struct Key {
  bool extended;
  uint8_t code;
};

uint8_t Upper(uint8_t code) {
  return code >= 'a' && code <= 'z' ? static_cast<uint8_t>(code - 'a' + 'A') : code;
}

// Whether the entry ends at a code the program reads.
bool Ends(Entry entry, uint8_t code) {
  switch (entry) {
    case Entry::kHours:
      return code == kEnter;
    case Entry::kSaveName:
      return Upper(code) == kEnter || Upper(code) == kEsc;
    case Entry::kPictureName:
      return Upper(code) == kEsc;
  }
  return false;
}

// The keys up to the one that ends the entry, with Enter (Esc for the viewer) added when none does.
std::deque<Key> EntryKeys(Entry entry, const uint8_t* data, size_t size) {
  std::deque<Key> keys;
  for (size_t i = 0; i < size; ++i) {
    Key key{false, data[i]};
    if (data[i] == kExtendedPrefix) {
      if (++i == size) break;
      key = {true, data[i]};
    }
    keys.push_back(key);
    // An extended key, and a key of code 0, read as 0 and then the scan code.
    const bool two_codes = key.extended || key.code == 0;
    if (Ends(entry, two_codes ? 0 : key.code) || (two_codes && Ends(entry, key.extended ? key.code : 0)))
      return keys;
  }
  keys.push_back({false, entry == Entry::kPictureName ? kEsc : kEnter});
  return keys;
}

// Hands the keys over one at a time as the machine waits for them.
void FeedOnWaits(TestMachine& test, std::deque<Key>& keys) {
  test.host.OnInputStarved([&test, &keys, waits_after = 0]() mutable {
    if (keys.empty()) {
      if (++waits_after > kWaitsAfterTheKeys)
        throw std::logic_error("the program waits for keys after the entry");
      return;
    }
    const Key key = keys.front();
    keys.pop_front();
    if (key.extended) {
      test.machine.Keys().PushExtended(key.code);
    } else {
      test.machine.Keys().PushAscii(key.code);
    }
  });
}

int RunTalven(Entry entry, std::deque<Key>& keys, const fs::path& directory) {
  TestMachine test;
  test.machine.Files().SetCurrentDirectory(directory);
  test.machine.SoundCard().AttachSource(std::make_unique<talven::platform::ToneAudioSource>(1000.0));
  FeedOnWaits(test, keys);
  talven::testing::ScriptedFrames frames;
  frames.quit_after_frames = 1;  // the entry is typed in the first frame
  frames.at_start = [&](int frame) {
    if (frame != 0) return;
    if (entry == Entry::kHours) {
      test.machine.Keys().PushExtended(talven::platform::scan::kF1);
      test.machine.Keys().PushExtended(talven::platform::scan::kF4);
    } else {
      test.machine.Keys().PushExtended(talven::platform::scan::kF7);
    }
  };
  talven::core::MainProgram program(test.machine, &frames);
  return talven::testing::RunToEnd(program);
}

int RunViewer(std::deque<Key>& keys, const fs::path& directory) {
  TestMachine test;
  test.machine.Files().SetCurrentDirectory(directory);
  FeedOnWaits(test, keys);
  talven::viewer::DosViewerFiles files(test.machine.Files());
  talven::viewer::ViewerProgram viewer(test.machine, files);
  try {
    return viewer.Run();
  } catch (const talven::testing::ProgramEnded& ended) {
    return ended.exit_code;
  }
}

// Only pictures under DOS names: no temporary file of a save, nothing named past the DOS rules.
void CheckSaved(const fs::path& directory) {
  for (const auto& file : fs::directory_iterator(directory)) {
    const std::string name = file.path().filename().string();
    const auto dos_name = talven::platform::DosFileName(name);
    if (!dos_name.Ok() || dos_name.value != name || !name.ends_with(".GIF") || !file.is_regular_file())
      __builtin_trap();
    fs::remove(file.path());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const talven::testing::ScratchDirectory saves;
  static const talven::testing::ScratchDirectory pictures;
  static const bool listed = [] {
    std::ofstream(pictures.Path() / "TLV.PIC")
        << "\r\n Directory of C:\\TALVEN\r\n\r\nA.GIF           B.GIF\r\n";
    return true;
  }();
  (void)listed;
  if (size == 0) return 0;
  const auto entry = static_cast<Entry>(data[0] % 3);
  std::deque<Key> keys = EntryKeys(entry, data + 1, size - 1);
  const int exit_code =
      entry == Entry::kPictureName ? RunViewer(keys, pictures.Path()) : RunTalven(entry, keys, saves.Path());
  if (exit_code != 0 || !keys.empty()) __builtin_trap();
  CheckSaved(saves.Path());
  return 0;
}
