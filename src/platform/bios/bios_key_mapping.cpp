#include "platform/bios/bios_key_mapping.h"

#include <array>
#include <utility>

#include "platform/bios/keyboard.h"

namespace talven::platform {

namespace {

using Kind = BiosKeystroke::Kind;

constexpr uint8_t kFirstPrintable = 0x20;
constexpr uint8_t kLastPrintable = 0x7E;
constexpr uint8_t kCtrlEnter = 10;
constexpr uint8_t kCtrlBackspace = 127;
constexpr uint8_t kShiftTabScan = 15;
constexpr int kFunctionKeysOfBios = 10;  // F11 and F12 exist only for the enhanced service
constexpr uint8_t kShiftF1Scan = 84;
constexpr uint8_t kCtrlF1Scan = 94;
constexpr uint8_t kAltF1Scan = 104;

BiosKeystroke Ascii(uint8_t code) { return {Kind::kAscii, code}; }
BiosKeystroke Extended(uint8_t scan_code) { return {Kind::kExtended, scan_code}; }

// Scan codes with Alt held, for the main block's character keys.
std::optional<uint8_t> AltScanCode(int key) {
  static constexpr std::string_view kTopRow = "qwertyuiop";  // 16..25
  static constexpr std::string_view kHomeRow = "asdfghjkl";  // 30..38
  static constexpr std::string_view kBottomRow = "zxcvbnm";  // 44..50
  constexpr uint8_t kTopRowScan = 16;
  constexpr uint8_t kHomeRowScan = 30;
  constexpr uint8_t kBottomRowScan = 44;
  constexpr uint8_t kAlt1Scan = 120;  // Alt-1..Alt-9 are 120..128, Alt-0 129
  constexpr uint8_t kAlt0Scan = 129;
  if (key < kFirstPrintable || key > kLastPrintable) return std::nullopt;
  const char character = static_cast<char>(key);
  for (const auto& [row, first_scan] : {std::pair{kTopRow, kTopRowScan}, std::pair{kHomeRow, kHomeRowScan},
                                        std::pair{kBottomRow, kBottomRowScan}}) {
    const size_t index = row.find(character);
    if (index != std::string_view::npos) return static_cast<uint8_t>(first_scan + index);
  }
  if (character >= '1' && character <= '9') return static_cast<uint8_t>(kAlt1Scan + (character - '1'));
  if (character == '0') return kAlt0Scan;
  if (character == '-') return scan::kAltMinus;
  // On layouts with '+' on a key of its own that key stands where '=' stands on others.
  if (character == '=' || character == '+') return scan::kAltEquals;
  return std::nullopt;
}

// The grey navigation keys and the keypad without Num Lock: plain scan code and the one with Ctrl
// (0 where the standard service has none).
struct NavigationKey {
  int key;
  int keypad_key;
  uint8_t scan;
  uint8_t ctrl_scan;
};
constexpr std::array<NavigationKey, 10> kNavigationKeys = {{
    {host_key::kHome, host_key::kKeypad0 + 7, 71, 119},
    {host_key::kUp, host_key::kKeypad0 + 8, 72, 0},
    {host_key::kPageUp, host_key::kKeypad0 + 9, 73, 132},
    {host_key::kLeft, host_key::kKeypad0 + 4, 75, 115},
    {host_key::kRight, host_key::kKeypad0 + 6, 77, 116},
    {host_key::kEnd, host_key::kKeypad0 + 1, 79, 117},
    {host_key::kDown, host_key::kKeypad0 + 2, 80, 0},
    {host_key::kPageDown, host_key::kKeypad0 + 3, 81, 118},
    {host_key::kInsert, host_key::kKeypad0 + 0, 82, 0},
    {host_key::kDelete, host_key::kKeypadPeriod, 83, 0},
}};

std::optional<BiosKeystroke> NavigationKeystroke(int key, HostModifiers modifiers) {
  for (const NavigationKey& navigation : kNavigationKeys) {
    const bool keypad_navigates = key == navigation.keypad_key && !modifiers.num_lock;
    if (key != navigation.key && !keypad_navigates) continue;
    if (modifiers.alt) return std::nullopt;
    if (modifiers.ctrl) {
      if (navigation.ctrl_scan == 0) return std::nullopt;
      return Extended(navigation.ctrl_scan);
    }
    return Extended(navigation.scan);
  }
  return std::nullopt;
}

// Keys that give the same character with and without Shift: the main keyboard's '=' key carries '+'
// (US, UK, French and others) and a '+' key of its own ('*' with Shift on German, Spanish and Nordic
// layouts) is the gain key too; the keypad's signs are always themselves.
std::optional<BiosKeystroke> FixedCharacterKeystroke(int key, HostModifiers modifiers) {
  switch (key) {
    case '=':
      // With Shift the layout's own character comes as text ('+' on most that have '=' here).
      if (modifiers.shift) return std::nullopt;
      return Ascii('+');
    case '+':
    case host_key::kKeypadPlus:
      return Ascii('+');
    case host_key::kKeypadMinus:
      return Ascii('-');
    default:
      return std::nullopt;
  }
}

std::optional<BiosKeystroke> FunctionKeystroke(int key, HostModifiers modifiers) {
  const int index = key - host_key::kF1;
  if (index >= kFunctionKeysOfBios) return std::nullopt;
  const uint8_t offset = static_cast<uint8_t>(index);
  if (modifiers.alt) return Extended(static_cast<uint8_t>(kAltF1Scan + offset));
  if (modifiers.ctrl) return Extended(static_cast<uint8_t>(kCtrlF1Scan + offset));
  if (modifiers.shift) return Extended(static_cast<uint8_t>(kShiftF1Scan + offset));
  return Extended(static_cast<uint8_t>(scan::kF1 + offset));
}

}  // namespace

std::optional<BiosKeystroke> MapKeyDown(int key, HostModifiers modifiers) {
  if (key >= host_key::kF1 && key <= host_key::kF12) return FunctionKeystroke(key, modifiers);
  if (auto navigation = NavigationKeystroke(key, modifiers)) return navigation;
  switch (key) {
    case host_key::kPause:
      if (modifiers.ctrl) return BiosKeystroke{Kind::kCtrlBreak, 0};
      return std::nullopt;
    case host_key::kEnter:
    case host_key::kKeypadEnter:
      if (modifiers.alt) return std::nullopt;
      return Ascii(modifiers.ctrl ? kCtrlEnter : uint8_t{13});
    case host_key::kEscape:
      if (modifiers.alt) return std::nullopt;
      return Ascii(27);
    case host_key::kBackspace:
      if (modifiers.alt) return std::nullopt;
      return Ascii(modifiers.ctrl ? kCtrlBackspace : uint8_t{8});
    case host_key::kTab:
      if (modifiers.alt || modifiers.ctrl) return std::nullopt;
      return modifiers.shift ? Extended(kShiftTabScan) : Ascii(9);
    default:
      break;
  }
  if (modifiers.alt) {
    if (auto scan = AltScanCode(key)) return Extended(*scan);
    return std::nullopt;
  }
  if (modifiers.ctrl) {
    if (key >= 'a' && key <= 'z') return Ascii(static_cast<uint8_t>(key - 'a' + 1));
    return std::nullopt;
  }
  return FixedCharacterKeystroke(key, modifiers);
}

std::optional<BiosKeystroke> BiosKeyTranslator::KeyDown(int key, HostModifiers modifiers) {
  std::optional<BiosKeystroke> keystroke = MapKeyDown(key, modifiers);
  const bool printable = keystroke && keystroke->kind == Kind::kAscii && keystroke->code >= kFirstPrintable &&
                         keystroke->code <= kLastPrintable;
  text_spoken_by_key_down_ = modifiers.alt || modifiers.ctrl || printable;
  return keystroke;
}

std::vector<BiosKeystroke> BiosKeyTranslator::Text(std::string_view utf8) {
  std::vector<BiosKeystroke> keystrokes;
  if (text_spoken_by_key_down_) return keystrokes;
  for (char character : utf8) {
    const auto byte = static_cast<uint8_t>(character);
    // Bytes of multi-byte UTF-8 sequences are all >= 0x80, so testing bytes finds the ASCII characters.
    if (byte >= kFirstPrintable && byte <= kLastPrintable) keystrokes.push_back(Ascii(byte));
  }
  return keystrokes;
}

}  // namespace talven::platform
