/*
 * Turns a text script of "frame action" lines into a list of actions ordered by frame, then plays
 * them into the keyboard and mouse. Parse stops at the first bad line and returns no script, only
 * an error naming source, line and reason. DeliverThrough keeps its place in the list between
 * calls, so it is meant to be called with rising frame numbers and hands over each action once.
 * Key names are resolved while parsing, so delivery only has to push codes.
 */
#include "host/headless/input_script.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <sstream>
#include <utility>

#include "platform/bios/bios_key_mapping.h"
#include "text/quoted_text.h"

namespace talven::host {

namespace {

using Kind = InputScript::Action::Kind;

// Keys that are not typed characters go by the host key they stand for, and reach the keyboard
// buffer through the same translation as the window's keys.
struct NamedKey {
  // Lower case, because ParseKeyName lowers the script's word before comparing.
  std::string_view name;
  int host_key;
  platform::HostModifiers modifiers;
};

constexpr platform::HostModifiers kAlt{.alt = true};
constexpr platform::HostModifiers kCtrl{.ctrl = true};

constexpr std::array kNamedKeys = {
    NamedKey{"enter", platform::host_key::kEnter, {}},
    NamedKey{"esc", platform::host_key::kEscape, {}},
    NamedKey{"escape", platform::host_key::kEscape, {}},
    NamedKey{"backspace", platform::host_key::kBackspace, {}},
    NamedKey{"tab", platform::host_key::kTab, {}},
    NamedKey{"up", platform::host_key::kUp, {}},
    NamedKey{"down", platform::host_key::kDown, {}},
    NamedKey{"left", platform::host_key::kLeft, {}},
    NamedKey{"right", platform::host_key::kRight, {}},
    NamedKey{"home", platform::host_key::kHome, {}},
    NamedKey{"end", platform::host_key::kEnd, {}},
    NamedKey{"pgup", platform::host_key::kPageUp, {}},
    NamedKey{"pgdn", platform::host_key::kPageDown, {}},
    NamedKey{"ins", platform::host_key::kInsert, {}},
    NamedKey{"del", platform::host_key::kDelete, {}},
    NamedKey{"alt+minus", '-', kAlt},
    NamedKey{"alt+equals", '=', kAlt},
    NamedKey{"ctrl+break", platform::host_key::kPause, kCtrl},
};

// Typed characters that have a name of their own.
constexpr std::array<std::pair<std::string_view, char>, 3> kNamedCharacters = {
    {{"space", ' '}, {"plus", '+'}, {"minus", '-'}}};

// Returns false, leaving the action as it was, when the key has no keystroke; ParseKeyName passes
// that on, so such a key is reported as unknown.
bool FromKeystroke(std::optional<platform::BiosKeystroke> keystroke, InputScript::Action& action) {
  if (!keystroke) return false;
  switch (keystroke->kind) {
    case platform::BiosKeystroke::Kind::kAscii:
      action = {Kind::kAscii, keystroke->code};
      break;
    case platform::BiosKeystroke::Kind::kExtended:
      action = {Kind::kExtended, keystroke->code};
      break;
    case platform::BiosKeystroke::Kind::kCtrlBreak:
      action = {Kind::kCtrlBreak};
      break;
  }
  return true;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& character : lower)
    character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
  return lower;
}

// The whole word must be a number: "12a" stops early and fails, as do an empty word, a leading
// plus sign and a value too large for int.
bool ParseInt(std::string_view text, int& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size();
}

bool ParseButton(std::string_view name, int& mask) {
  const std::string lower = Lower(name);
  if (lower == "left")
    mask = 1;
  else if (lower == "right")
    mask = 2;
  else
    return false;
  return true;
}

}  // namespace

// Tries the forms in order: a single printable character, a named character, a named key, a
// function key, then Alt with a letter. Names ignore case, but a single character keeps it, so "A"
// and "a" are different keys while "Enter" and "enter" are one.
bool ParseKeyName(std::string_view name, InputScript::Action& action) {
  if (name.size() == 1 && name[0] > ' ' && static_cast<unsigned char>(name[0]) < 127) {
    action = {Kind::kAscii, static_cast<unsigned char>(name[0])};
    return true;
  }
  const std::string lower = Lower(name);
  for (const auto& [character_name, character] : kNamedCharacters) {
    if (character_name == lower) {
      action = {Kind::kAscii, static_cast<unsigned char>(character)};
      return true;
    }
  }
  for (const NamedKey& key : kNamedKeys) {
    if (key.name == lower) return FromKeystroke(platform::MapKeyDown(key.host_key, key.modifiers), action);
  }
  // The length test is a guard for the substr; a lone "f" has already been taken as a letter.
  // "f10" parses 10 and maps kF1 + 9, which relies on the function keys' codes being consecutive;
  // "f13" is refused.
  if (lower.size() >= 2 && lower[0] == 'f') {
    int number = 0;
    return ParseInt(std::string_view(lower).substr(1), number) && number >= 1 && number <= 12 &&
           FromKeystroke(platform::MapKeyDown(platform::host_key::kF1 + number - 1, {}), action);
  }
  // Five characters leave room for exactly one after "alt+", and it must be a letter: "Alt+X" maps
  // 'x' with Alt, while "alt+1" is refused. "alt+minus" was already found in the table.
  if (lower.size() == 5 && lower.starts_with("alt+") &&
      std::islower(static_cast<unsigned char>(lower[4])) != 0)
    return FromKeystroke(platform::MapKeyDown(lower[4], kAlt), action);
  return false;
}

std::optional<InputScript> InputScript::Parse(std::string_view text, const std::string& source_name,
                                              std::string& error) {
  InputScript script;
  std::istringstream lines{std::string(text)};
  std::string line;
  int line_number = 0;
  while (std::getline(lines, line)) {
    ++line_number;
    // Fills in the error and yields nullopt, so that each failing check can return it directly. It
    // quotes the whole line as read.
    const auto fail = [&](const std::string& why) {
      error = source_name + ":" + std::to_string(line_number) + ": " + why + ": " +
              platform::QuoteForMessage(line);
      return std::nullopt;
    };
    std::istringstream words(line);
    std::string frame_word, verb;
    // Blank lines and comments are skipped after the line was counted, so later errors still name
    // the right line.
    if (!(words >> frame_word) || frame_word.starts_with('#')) continue;
    int frame = 0;
    if (!ParseInt(frame_word, frame) || frame < 0) return fail("expected a frame number");
    if (!(words >> verb)) return fail("expected an action after the frame number");
    verb = Lower(verb);
    const auto add = [&](Action action) { script.actions_.emplace_back(frame, action); };
    if (verb == "key") {
      std::string name;
      bool any = false;
      // One line may name several keys; they share the frame and arrive in the order written.
      while (words >> name) {
        Action action{};
        if (!ParseKeyName(name, action)) return fail("unknown key " + platform::QuoteForMessage(name));
        add(action);
        any = true;
      }
      if (!any) return fail("expected a key name");
    } else if (verb == "type") {
      std::string rest;
      std::getline(words, rest);
      // Only the space that separates the verb from the text goes; with two spaces after "type",
      // the second one is typed.
      if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
      if (rest.empty()) return fail("expected text to type");
      for (char character : rest) add({Kind::kAscii, static_cast<unsigned char>(character)});
    } else if (verb == "mouse") {
      std::string x_word, y_word;
      int x = 0, y = 0;
      if (!(words >> x_word >> y_word) || !ParseInt(x_word, x) || !ParseInt(y_word, y))
        return fail("expected mouse X Y");
      add({Kind::kMouseMove, x, y});
    } else if (verb == "press" || verb == "release") {
      std::string button;
      int mask = 0;
      if (!(words >> button) || !ParseButton(button, mask)) return fail("expected left or right");
      add({verb == "press" ? Kind::kPress : Kind::kRelease, mask});
    } else if (verb == "nomouse") {
      // At frame 0 the driver is missing from the start, before the program looks for it.
      if (frame == 0) script.no_mouse_from_start_ = true;
      add({Kind::kNoMouse});
    } else if (verb == "shot") {
      std::string path;
      std::getline(words, path);
      // A line of a file with CR LF line ends keeps its CR: blank like the spaces around the name.
      const size_t first = path.find_first_not_of(" \t\r");
      const size_t last = path.find_last_not_of(" \t\r");
      if (first == std::string::npos) return fail("expected a file name for the screenshot");
      // The action holds only ints, so it carries the path's index, taken before the path is
      // appended: the first shot gets 0.
      add({Kind::kShot, static_cast<int>(script.shot_paths_.size())});
      script.shot_paths_.push_back(path.substr(first, last - first + 1));
    } else {
      return fail("unknown action " + platform::QuoteForMessage(verb));
    }
    std::string extra;
    // The three verbs left out have already read the rest of their line; the others take a fixed
    // number of words, so one more is a mistake.
    if (verb != "type" && verb != "key" && verb != "shot" && (words >> extra))
      return fail("unexpected " + platform::QuoteForMessage(extra));
  }
  // Lines may stand in any frame order, but delivery needs them ascending. The sort must be
  // stable: a press and a release on the same frame have to keep the order in which they were
  // written.
  std::stable_sort(script.actions_.begin(), script.actions_.end(),
                   [](const auto& left, const auto& right) { return left.first < right.first; });
  return script;
}

void InputScript::DeliverThrough(int frame, platform::Keyboard& keyboard, platform::HostMouse& mouse,
                                 const ShotWriter& write_shot) {
  // Applied on every call, whatever the frame, so the mouse is absent even if the first call comes
  // before frame 0's actions are due.
  if (no_mouse_from_start_) mouse.present = false;
  // Everything due is caught up when frames are skipped: after a call for 9, a call for 12
  // delivers 10, 11 and 12.
  for (; next_ < actions_.size() && actions_[next_].first <= frame; ++next_) {
    const Action& action = actions_[next_].second;
    switch (action.kind) {
      case Kind::kAscii:
        keyboard.PushAscii(static_cast<uint8_t>(action.a));
        break;
      case Kind::kExtended:
        keyboard.PushExtended(static_cast<uint8_t>(action.a));
        break;
      case Kind::kCtrlBreak:
        keyboard.PushCtrlBreak();
        break;
      case Kind::kMouseMove:
        mouse.MoveTo(action.a, action.b);
        break;
      case Kind::kPress:
        mouse.Press(static_cast<uint16_t>(action.a));
        break;
      case Kind::kRelease:
        mouse.Release(static_cast<uint16_t>(action.a));
        break;
      case Kind::kNoMouse:
        mouse.present = false;
        break;
      case Kind::kShot:
        // Without a writer the shot is passed over, yet still counts as delivered.
        if (write_shot) write_shot(shot_paths_[static_cast<size_t>(action.a)]);
        break;
    }
  }
}

}  // namespace talven::host
