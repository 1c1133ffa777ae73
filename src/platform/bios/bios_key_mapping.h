#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace talven::platform {

// Keys of the host keyboard as the translation sees them. Printable keys and Enter, Esc, Backspace and
// Tab go by their unshifted ASCII code ('a', '1', '-', '=', 13, 27, 8, 9); the others by these codes.
namespace host_key {
inline constexpr int kEnter = 13;
inline constexpr int kEscape = 27;
inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kF1 = 0x100;  // F1..F12 are kF1..kF1 + 11
inline constexpr int kF12 = kF1 + 11;
inline constexpr int kUp = 0x120;
inline constexpr int kDown = 0x121;
inline constexpr int kLeft = 0x122;
inline constexpr int kRight = 0x123;
inline constexpr int kHome = 0x124;
inline constexpr int kEnd = 0x125;
inline constexpr int kPageUp = 0x126;
inline constexpr int kPageDown = 0x127;
inline constexpr int kInsert = 0x128;
inline constexpr int kDelete = 0x129;
inline constexpr int kPause = 0x12A;
inline constexpr int kKeypad0 = 0x140;  // keypad digits are kKeypad0..kKeypad0 + 9
inline constexpr int kKeypad9 = kKeypad0 + 9;
inline constexpr int kKeypadPeriod = 0x14A;
inline constexpr int kKeypadEnter = 0x14B;
inline constexpr int kKeypadPlus = 0x14C;
inline constexpr int kKeypadMinus = 0x14D;
}  // namespace host_key

struct HostModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool num_lock = false;
};

// What one key press puts into the BIOS keyboard buffer.
struct BiosKeystroke {
  enum class Kind { kAscii, kExtended, kCtrlBreak };
  Kind kind = Kind::kAscii;
  uint8_t code = 0;  // the ASCII code, or the scan code of an extended key
  bool operator==(const BiosKeystroke&) const = default;
};

// Turns host key events into the keystrokes the standard BIOS keyboard service reports. A host sends
// both a key-down and a text event for one printable key; combinations with Alt or Ctrl speak through
// their key-down, everything else that has a character through its text (so Shift with '=' is '+'),
// except the keys that carry '+' and the keypad's plus and minus, which give '+' and '-' with or
// without Shift, whatever the layout puts on the other level.
class BiosKeyTranslator {
 public:
  // A key went down (also on auto-repeat). Returns its keystroke, or nothing when the key's text
  // speaks for it or the BIOS has no code for the combination.
  std::optional<BiosKeystroke> KeyDown(int key, HostModifiers modifiers);
  // Text typed (UTF-8): each printable ASCII character, unless the key-down that produced the text
  // already spoke for it (a combination with Alt or Ctrl, or a key with a fixed character). Other
  // characters have no place in the BIOS buffer and are dropped.
  std::vector<BiosKeystroke> Text(std::string_view utf8);

 private:
  bool text_spoken_by_key_down_ = false;
};

// The BIOS code of a key press, without the text rule (nothing for keys that speak through text).
std::optional<BiosKeystroke> MapKeyDown(int key, HostModifiers modifiers);

}  // namespace talven::platform
