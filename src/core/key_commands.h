#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "core/utilities_menu.h"
#include "platform/machine/machine.h"

namespace talven::core {

// The operator's keys, read once per frame when one is waiting: each key is looked up in the key
// table, which the program that owns the commands binds, and runs its command if the menu is in the
// state the key works in. While the utilities menu is shown, keys are read until it is left.
class KeyCommands {
 public:
  // Esc: the key that closes the utilities menu and ends the reading of keys for it.
  static constexpr uint8_t kEsc = 27;
  enum class Works { kAlways, kWithMenu, kWithoutMenu };
  // One entry of the key table: an extended key (by scan code) or a character (compared in upper case),
  // the menu state it works in, and its command. A key without an entry, or pressed in a state in which
  // it does not work, is read and discarded.
  struct Binding {
    bool extended;
    uint8_t code;
    Works works;
    std::function<void()> command;
  };
  static Binding Extended(uint8_t scan_code, Works works, std::function<void()> command) {
    return {true, scan_code, works, std::move(command)};
  }
  static Binding Character(uint8_t character, Works works, std::function<void()> command) {
    return {false, character, works, std::move(command)};
  }

  KeyCommands(platform::Machine& machine, const UtilitiesMenu& menu) : machine_(machine), menu_(menu) {}

  void Bind(std::vector<Binding> table) { table_ = std::move(table); }
  // Handles one key; while the utilities menu is shown, keeps reading keys until it is left.
  void HandleKeys();

  // Alt-X: the frame cycle ends after this frame.
  void RequestQuit() { quit_requested_ = true; }
  bool QuitRequested() const { return quit_requested_; }
  // Start-up: no quit asked for.
  void Reset() { quit_requested_ = false; }
  // The last key read, in upper case: 0 for an extended key.
  uint8_t LastKey() const { return last_key_; }

 private:
  void Dispatch(bool extended, uint8_t code);

  platform::Machine& machine_;
  const UtilitiesMenu& menu_;
  std::vector<Binding> table_;
  uint8_t last_key_ = 0;
  bool quit_requested_ = false;
};

}  // namespace talven::core
