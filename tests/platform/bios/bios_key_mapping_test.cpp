/*
 * Checks how host key events become BIOS keystrokes, in two layers. The tables feed MapKeyDown,
 * which looks at one key and its modifiers and gives an ASCII code, an extended code, Ctrl-Break
 * or nothing; nothing often means that the character is left to the host's text event. The
 * BiosKeyTranslator tests add that text event: the translator remembers whether the last key
 * already gave its keystroke and then drops the text, so that one press is not read twice. Several
 * tests keep one translator over many presses to see that this memory does not reach the next key.
 */
#include "platform/bios/bios_key_mapping.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace talven::platform {
namespace {

namespace hk = host_key;
using Kind = BiosKeystroke::Kind;

constexpr HostModifiers kNone{};
constexpr HostModifiers kShift{.shift = true};
constexpr HostModifiers kCtrl{.ctrl = true};
constexpr HostModifiers kAlt{.alt = true};
constexpr HostModifiers kNumLock{.num_lock = true};

// The kind has to be compared along with the code because the numbers overlap: ASCII 72 is the
// letter H, extended 72 is the Up key.
BiosKeystroke Ascii(uint8_t code) { return {Kind::kAscii, code}; }
BiosKeystroke Extended(uint8_t scan) { return {Kind::kExtended, scan}; }

// name becomes part of the gtest name, so it must be letters and digits only and unique within its
// table. An empty expected means that the key down gives no keystroke.
struct KeyDownCase {
  std::string name;
  int key;
  HostModifiers modifiers;
  std::optional<BiosKeystroke> expected;
};

class KeyDownTable : public testing::TestWithParam<KeyDownCase> {};

TEST_P(KeyDownTable, GivesTheBiosCode) {
  const KeyDownCase& c = GetParam();
  EXPECT_EQ(MapKeyDown(c.key, c.modifiers), c.expected);
}

// Plain function keys count up from 59, so F5 is 59 + 4 = 63 and F10 is 59 + 9 = 68. Alt wins over
// Shift on the equals key, and Pause needs Ctrl to give anything.
INSTANTIATE_TEST_SUITE_P(
    ProgramKeys, KeyDownTable,
    testing::Values(
        KeyDownCase{"F1", hk::kF1, kNone, Extended(59)}, KeyDownCase{"F5", hk::kF1 + 4, kNone, Extended(63)},
        KeyDownCase{"F10", hk::kF1 + 9, kNone, Extended(68)}, KeyDownCase{"AltX", 'x', kAlt, Extended(45)},
        KeyDownCase{"AltM", 'm', kAlt, Extended(50)}, KeyDownCase{"AltMinus", '-', kAlt, Extended(130)},
        KeyDownCase{"AltEquals", '=', kAlt, Extended(131)},
        KeyDownCase{"AltShiftEqualsIsStillAltEquals", '=', {.shift = true, .alt = true}, Extended(131)},
        KeyDownCase{"Enter", hk::kEnter, kNone, Ascii(13)},
        KeyDownCase{"KeypadEnter", hk::kKeypadEnter, kNone, Ascii(13)},
        KeyDownCase{"Esc", hk::kEscape, kNone, Ascii(27)},
        KeyDownCase{"Backspace", hk::kBackspace, kNone, Ascii(8)},
        KeyDownCase{"Tab", hk::kTab, kNone, Ascii(9)},
        KeyDownCase{"CtrlBreak", hk::kPause, kCtrl, BiosKeystroke{Kind::kCtrlBreak, 0}},
        KeyDownCase{"PauseAloneIsNothing", hk::kPause, kNone, std::nullopt}),
    [](const auto& param_info) { return param_info.param.name; });

// Alt codes follow the key's place on the keyboard, not the alphabet: Q to P are 16 to 25, A
// starts at 30 and Z at 44. The cases sit mostly at the ends of rows, where a wrong offset shows.
// The digits run from 120 for 1 to 129 for 0, which comes last.
INSTANTIATE_TEST_SUITE_P(
    AltLetters, KeyDownTable,
    testing::Values(KeyDownCase{"Q", 'q', kAlt, Extended(16)}, KeyDownCase{"P", 'p', kAlt, Extended(25)},
                    KeyDownCase{"A", 'a', kAlt, Extended(30)}, KeyDownCase{"L", 'l', kAlt, Extended(38)},
                    KeyDownCase{"Z", 'z', kAlt, Extended(44)}, KeyDownCase{"C", 'c', kAlt, Extended(46)},
                    KeyDownCase{"Digit1", '1', kAlt, Extended(120)},
                    KeyDownCase{"Digit0", '0', kAlt, Extended(129)},
                    KeyDownCase{"SemicolonHasNoStandardCode", ';', kAlt, std::nullopt}),
    [](const auto& param_info) { return param_info.param.name; });

// Each modifier has its own block of ten codes: Shift from 84, Ctrl from 94, Alt from 104, so
// Alt-F10 is 104 + 9 = 113. F11 must be cut off, or counting on from 59 would give it 69.
INSTANTIATE_TEST_SUITE_P(
    ModifiedFunctionKeys, KeyDownTable,
    testing::Values(KeyDownCase{"ShiftF1", hk::kF1, kShift, Extended(84)},
                    KeyDownCase{"CtrlF1", hk::kF1, kCtrl, Extended(94)},
                    KeyDownCase{"AltF1", hk::kF1, kAlt, Extended(104)},
                    KeyDownCase{"AltF10", hk::kF1 + 9, kAlt, Extended(113)},
                    KeyDownCase{"F11IsUnknownToTheStandardService", hk::kF1 + 10, kNone, std::nullopt},
                    KeyDownCase{"F12IsUnknownToTheStandardService", hk::kF12, kNone, std::nullopt}),
    [](const auto& param_info) { return param_info.param.name; });

// Without Num Lock the keypad keys act as the navigation keys printed on them; with it, the digit
// comes as text and the key down must stay empty. Ctrl gives a different code, not a flag: Left
// goes from 75 to 115.
INSTANTIATE_TEST_SUITE_P(
    Navigation, KeyDownTable,
    testing::Values(KeyDownCase{"Up", hk::kUp, kNone, Extended(72)},
                    KeyDownCase{"Left", hk::kLeft, kNone, Extended(75)},
                    KeyDownCase{"Right", hk::kRight, kNone, Extended(77)},
                    KeyDownCase{"Down", hk::kDown, kNone, Extended(80)},
                    KeyDownCase{"Home", hk::kHome, kNone, Extended(71)},
                    KeyDownCase{"End", hk::kEnd, kNone, Extended(79)},
                    KeyDownCase{"PageUp", hk::kPageUp, kNone, Extended(73)},
                    KeyDownCase{"PageDown", hk::kPageDown, kNone, Extended(81)},
                    KeyDownCase{"Insert", hk::kInsert, kNone, Extended(82)},
                    KeyDownCase{"Delete", hk::kDelete, kNone, Extended(83)},
                    KeyDownCase{"CtrlLeft", hk::kLeft, kCtrl, Extended(115)},
                    KeyDownCase{"CtrlPageUp", hk::kPageUp, kCtrl, Extended(132)},
                    KeyDownCase{"Keypad8WithoutNumLockIsUp", hk::kKeypad0 + 8, kNone, Extended(72)},
                    KeyDownCase{"KeypadPeriodWithoutNumLockIsDelete", hk::kKeypadPeriod, kNone, Extended(83)},
                    KeyDownCase{"Keypad8WithNumLockTypesText", hk::kKeypad0 + 8, kNumLock, std::nullopt},
                    KeyDownCase{"AltUpIsUnknownToTheStandardService", hk::kUp, kAlt, std::nullopt}),
    [](const auto& param_info) { return param_info.param.name; });

// Ctrl with a letter gives its place in the alphabet: z is 122 - 97 + 1 = 26. Plain letters and
// Shift-equals give nothing here because their text event brings the character; answering both
// would double it.
INSTANTIATE_TEST_SUITE_P(
    ControlAndPlainKeys, KeyDownTable,
    testing::Values(KeyDownCase{"CtrlA", 'a', kCtrl, Ascii(1)}, KeyDownCase{"CtrlZ", 'z', kCtrl, Ascii(26)},
                    KeyDownCase{"CtrlEnter", hk::kEnter, kCtrl, Ascii(10)},
                    KeyDownCase{"ShiftTab", hk::kTab, kShift, Extended(15)},
                    KeyDownCase{"AltEnterIsLeftToTheHost", hk::kEnter, kAlt, std::nullopt},
                    KeyDownCase{"PlainLetterTypesText", 'c', kNone, std::nullopt},
                    KeyDownCase{"ShiftEqualsTypesText", '=', kShift, std::nullopt},
                    KeyDownCase{"UnknownHostKey", 0, kNone, std::nullopt}),
    [](const auto& param_info) { return param_info.param.name; });

// Plays one press in the order the translator relies on, key down first and then its text, and
// collects the keystrokes of both. A press read twice therefore shows up as a second element.
std::vector<BiosKeystroke> Type(BiosKeyTranslator& translator, int key, HostModifiers modifiers,
                                const std::string& text) {
  std::vector<BiosKeystroke> keystrokes;
  if (auto keystroke = translator.KeyDown(key, modifiers)) keystrokes.push_back(*keystroke);
  for (const BiosKeystroke& keystroke : translator.Text(text)) keystrokes.push_back(keystroke);
  return keystrokes;
}

TEST(BiosKeyTranslator, ShiftWithEqualsReadsAsPlus) {
  BiosKeyTranslator translator;
  EXPECT_EQ(Type(translator, '=', kShift, "+"), std::vector{Ascii('+')});
}

// Key 0 is unknown to the mapping, so the plus can come from the text alone.
TEST(BiosKeyTranslator, KeypadPlusReadsAsPlus) {
  BiosKeyTranslator translator;
  EXPECT_EQ(Type(translator, 0, kNumLock, "+"), std::vector{Ascii('+')});
}

TEST(BiosKeyTranslator, AltCombinationSuppressesItsText) {
  BiosKeyTranslator translator;
  EXPECT_EQ(Type(translator, 'x', kAlt, "x"), std::vector{Extended(45)});
  EXPECT_EQ(Type(translator, '-', kAlt, "-"), std::vector{Extended(130)});
}

TEST(BiosKeyTranslator, TextSpeaksAgainAfterAltIsReleased) {
  BiosKeyTranslator translator;
  // Leaves the translator with an Alt press behind it. No release is reported to it; the next key
  // down without Alt has to end the suppression.
  Type(translator, 'x', kAlt, "x");
  EXPECT_EQ(Type(translator, 'c', kNone, "c"), std::vector{Ascii('c')});
}

TEST(BiosKeyTranslator, LowercaseAndUppercaseArriveAsTyped) {
  BiosKeyTranslator translator;
  // The key is 'c' in both presses; the case comes from the text.
  EXPECT_EQ(Type(translator, 'c', kShift, "C"), std::vector{Ascii('C')});
  EXPECT_EQ(Type(translator, 'c', kNone, "c"), std::vector{Ascii('c')});
}

TEST(BiosKeyTranslator, NonAsciiTextIsDropped) {
  BiosKeyTranslator translator;
  EXPECT_TRUE(translator.Text("\xC3\xA9").empty());  // e with acute
  // The literal is split because b is a hex digit and would otherwise be read as part of the last
  // escape.
  EXPECT_EQ(translator.Text("a\xE2\x82\xAC"
                            "b"),
            (std::vector{Ascii('a'), Ascii('b')}));  // a, euro, b
}

TEST(BiosKeyTranslator, FunctionKeyDoesNotSwallowLaterText) {
  BiosKeyTranslator translator;
  EXPECT_EQ(Type(translator, hk::kF1, kNone, ""), std::vector{Extended(59)});
  // This text has no key down of its own, so a suppression left over from F1 would swallow it.
  EXPECT_EQ(translator.Text("-"), std::vector{Ascii('-')});
}

// These keys answer at key down, so the gain can be changed whatever text the layout gives them.
// Num Lock makes no difference to keypad plus, unlike the keypad digits. The main minus key is
// left to its text, while keypad minus answers directly.
INSTANTIATE_TEST_SUITE_P(
    GainKeysOnAnyLayout, KeyDownTable,
    testing::Values(KeyDownCase{"UnshiftedEqualsKeyIsPlus", '=', kNone, Ascii('+')},
                    KeyDownCase{"PlusKeyOfItsOwn", '+', kNone, Ascii('+')},
                    KeyDownCase{"ShiftedPlusKeyOfItsOwn", '+', kShift, Ascii('+')},
                    KeyDownCase{"KeypadPlus", hk::kKeypadPlus, kNone, Ascii('+')},
                    KeyDownCase{"KeypadPlusWithNumLock", hk::kKeypadPlus, kNumLock, Ascii('+')},
                    KeyDownCase{"KeypadMinus", hk::kKeypadMinus, kShift, Ascii('-')},
                    KeyDownCase{"AltWithPlusKeyOfItsOwnIsAltEquals", '+', kAlt, Extended(131)},
                    KeyDownCase{"CtrlEqualsIsNothing", '=', kCtrl, std::nullopt},
                    KeyDownCase{"MinusTypesText", '-', kNone, std::nullopt}),
    [](const auto& param_info) { return param_info.param.name; });

// The text after a gain key is dropped even when it differs, such as the "*" of a shifted plus
// key. Shift-1 is no gain key, so there the text itself must bring the plus.
TEST(BiosKeyTranslator, GainKeysGiveOnePlusWhateverTheirText) {
  BiosKeyTranslator translator;
  EXPECT_EQ(Type(translator, '=', kNone, "="), std::vector{Ascii('+')});   // US, unshifted
  EXPECT_EQ(Type(translator, '+', kShift, "*"), std::vector{Ascii('+')});  // German, shifted
  EXPECT_EQ(Type(translator, '+', kNone, "+"), std::vector{Ascii('+')});   // German, unshifted
  EXPECT_EQ(Type(translator, hk::kKeypadPlus, kNumLock, "+"), std::vector{Ascii('+')});
  EXPECT_EQ(Type(translator, '1', kShift, "+"), std::vector{Ascii('+')});  // Swiss: Shift-1
  EXPECT_EQ(Type(translator, 'c', kNone, "c"), std::vector{Ascii('c')});
}

}  // namespace
}  // namespace talven::platform
