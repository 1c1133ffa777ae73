// Feeds arbitrary files to the script parser of headless runs (--script), and delivers every action
// of a script it takes into a machine's keyboard and mouse, which the program then reads back. A
// refused script must say why; shots are only named, never written.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/input_script.h"
#include "support/test_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using talven::app::InputScript;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  std::optional<InputScript> script = InputScript::Parse(text, "fuzz.script", error);
  if (!script) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  talven::testing::TestMachine test;
  talven::platform::Machine& machine = test.machine;
  talven::platform::MouseRegisters reset{talven::platform::MouseDriver::kReset};
  machine.MouseServices().Int33(reset);
  const InputScript::ShotWriter name_only = [](const std::string& path) {
    if (path.empty()) __builtin_trap();
  };
  while (!script->Exhausted()) {
    const int frame = script->NextFrame();
    script->DeliverThrough(frame, machine.Keys(), machine.Mouse(), name_only);
    if (!script->Exhausted() && script->NextFrame() <= frame) __builtin_trap();  // delivered them all
    while (machine.Keys().KeyPressed()) machine.Keys().ReadKey();
    talven::platform::MouseRegisters position{talven::platform::MouseDriver::kPositionAndButtons};
    machine.MouseServices().Int33(position);
    // The driver keeps the pointer on the screen, wherever the script moved the host's.
    if (position.cx >= talven::platform::Video::kGraphicsWidth || position.dx >= 480) __builtin_trap();
  }
  return 0;
}
