#pragma once
#include <cstdint>

#include "core/key_services.h"

namespace talven::testing {

// The calls the key paging makes to other subsystems, all doing nothing; only the beeps are counted.
class QuietKeyServices final : public core::KeyServices {
 public:
  void SelectArea() override {}
  void ToggleDisplayMode() override {}
  void EnterTimeOffset() override {}
  void TimeMarkKey() override {}
  void SaveImageCommand() override {}
  void ViewStoredPictures() override {}
  void RunAuxProgram() override {}
  void SaveScreen() override {}
  void HidePointer() override {}
  void ShowPointer() override {}
  void SetPointerPage(int16_t /*page*/) override {}
  void Beep() override { ++beeps; }
  void LongBeep() override {}

  int beeps = 0;
};

}  // namespace talven::testing
