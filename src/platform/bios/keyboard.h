#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>

namespace talven::platform {

class HostLink;
class ProgramExit;

// BIOS scan codes of the extended keys the programs use.
namespace scan {
inline constexpr uint8_t kF1 = 59;  // F1..F10 are 59..68
inline constexpr uint8_t kF2 = kF1 + 1;
inline constexpr uint8_t kF3 = kF1 + 2;
inline constexpr uint8_t kF4 = kF1 + 3;
inline constexpr uint8_t kF5 = kF1 + 4;
inline constexpr uint8_t kF6 = kF1 + 5;
inline constexpr uint8_t kF7 = kF1 + 6;
inline constexpr uint8_t kF8 = kF1 + 7;
inline constexpr uint8_t kF9 = kF1 + 8;
inline constexpr uint8_t kF10 = 68;
inline constexpr uint8_t kAltX = 45;
inline constexpr uint8_t kAltM = 50;
inline constexpr uint8_t kAltMinus = 130;
inline constexpr uint8_t kAltEquals = 131;
inline constexpr uint8_t kUp = 72;
inline constexpr uint8_t kLeft = 75;
inline constexpr uint8_t kRight = 77;
inline constexpr uint8_t kDown = 80;
}  // namespace scan

// The BIOS keyboard buffer: a plain key reads as its ASCII code, an extended key as 0 followed by its
// scan code. Hosts put keys in; the program takes them out. A wait for a key ends the program on a quit
// request of the host (quit_request.h).
class Keyboard {
 public:
  static constexpr std::size_t kCapacity = 15;  // the BIOS buffer's size; keys beyond it are dropped

  Keyboard(HostLink& host, ProgramExit& program_exit) : host_(host), program_exit_(program_exit) {}

  // Host side.
  void PushAscii(uint8_t code);
  void PushExtended(uint8_t scan_code);
  void PushCtrlBreak();  // ends nothing while the break check is off

  // Program side.
  bool KeyPressed();  // services the host first, returns at once
  uint8_t ReadKey();  // waits for a key
  // The key test of a loop that does nothing but wait for a key, with a delay between its tests (a
  // blinking prompt): as KeyPressed, but with none waiting the host may hand over input it holds back
  // (a script's next actions), and a quit request ends the program here.
  bool KeyPressedWhileWaiting();
  void SetBreakCheck(bool on) { break_check_ = on; }
  bool BreakCheck() const { return break_check_; }

 private:
  struct Entry {
    uint8_t ascii;
    uint8_t scan;
  };
  HostLink& host_;
  ProgramExit& program_exit_;
  std::deque<Entry> buffer_;
  bool pending_scan_ = false;
  uint8_t pending_scan_code_ = 0;
  bool break_check_ = true;
};

}  // namespace talven::platform
