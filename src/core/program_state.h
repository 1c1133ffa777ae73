#pragma once
#include <cstdint>
#include <string>

namespace talven::core {

// Program-wide state of the main program, shared by the subsystems that the frame cycle drives.
struct ProgramState {
  int16_t CurrentRow = 0;  // waterfall row of this frame; row 0 is screen row 60
  bool QuitRequested = false;
  bool MenuActive = false;
  bool HiResMode = false;
  bool VuMeterOn = true;
  bool PointerInUse = false;
  int16_t MaxFreqHz = 0;
  std::string MaxFreqText;
};

}  // namespace talven::core
