#include "host/headless/input_script.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <sstream>
#include <utility>

namespace talven::host {

namespace {

using Kind = InputScript::Action::Kind;

struct NamedKey {
  std::string_view name;
  Kind kind;
  int code;
};

constexpr std::array kNamedKeys = {
    NamedKey{"enter", Kind::kAscii, 13},
    NamedKey{"esc", Kind::kAscii, 27},
    NamedKey{"escape", Kind::kAscii, 27},
    NamedKey{"backspace", Kind::kAscii, 8},
    NamedKey{"tab", Kind::kAscii, 9},
    NamedKey{"space", Kind::kAscii, ' '},
    NamedKey{"plus", Kind::kAscii, '+'},
    NamedKey{"minus", Kind::kAscii, '-'},
    NamedKey{"up", Kind::kExtended, 72},
    NamedKey{"down", Kind::kExtended, 80},
    NamedKey{"left", Kind::kExtended, 75},
    NamedKey{"right", Kind::kExtended, 77},
    NamedKey{"home", Kind::kExtended, 71},
    NamedKey{"end", Kind::kExtended, 79},
    NamedKey{"pgup", Kind::kExtended, 73},
    NamedKey{"pgdn", Kind::kExtended, 81},
    NamedKey{"ins", Kind::kExtended, 82},
    NamedKey{"del", Kind::kExtended, 83},
    NamedKey{"alt+minus", Kind::kExtended, platform::scan::kAltMinus},
    NamedKey{"alt+equals", Kind::kExtended, platform::scan::kAltEquals},
    NamedKey{"ctrl+break", Kind::kCtrlBreak, 0},
};

// BIOS scan codes of the letter keys, which Alt combinations report.
constexpr std::string_view kLettersByScanRow1 = "qwertyuiop";  // 16..25
constexpr std::string_view kLettersByScanRow2 = "asdfghjkl";   // 30..38
constexpr std::string_view kLettersByScanRow3 = "zxcvbnm";     // 44..50

int AltLetterScanCode(char letter) {
  const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  if (auto at = kLettersByScanRow1.find(lower); at != std::string_view::npos)
    return 16 + static_cast<int>(at);
  if (auto at = kLettersByScanRow2.find(lower); at != std::string_view::npos)
    return 30 + static_cast<int>(at);
  if (auto at = kLettersByScanRow3.find(lower); at != std::string_view::npos)
    return 44 + static_cast<int>(at);
  return -1;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& character : lower)
    character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
  return lower;
}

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

bool ParseKeyName(std::string_view name, InputScript::Action& action) {
  if (name.size() == 1 && name[0] > ' ' && static_cast<unsigned char>(name[0]) < 127) {
    action = {Kind::kAscii, static_cast<unsigned char>(name[0])};
    return true;
  }
  const std::string lower = Lower(name);
  for (const NamedKey& key : kNamedKeys) {
    if (key.name == lower) {
      action = {key.kind, key.code};
      return true;
    }
  }
  if (lower.size() >= 2 && lower[0] == 'f') {
    int number = 0;
    if (ParseInt(std::string_view(lower).substr(1), number) && number >= 1 && number <= 10) {
      action = {Kind::kExtended, platform::scan::kF1 + number - 1};
      return true;
    }
  }
  if (lower.size() == 5 && lower.starts_with("alt+")) {
    const int scan_code = AltLetterScanCode(lower[4]);
    if (scan_code > 0) {
      action = {Kind::kExtended, scan_code};
      return true;
    }
  }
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
    const auto fail = [&](const std::string& why) {
      error = source_name + ":" + std::to_string(line_number) + ": " + why + ": " + line;
      return std::nullopt;
    };
    std::istringstream words(line);
    std::string frame_word, verb;
    if (!(words >> frame_word) || frame_word.starts_with('#')) continue;
    int frame = 0;
    if (!ParseInt(frame_word, frame) || frame < 0) return fail("expected a frame number");
    if (!(words >> verb)) return fail("expected an action after the frame number");
    verb = Lower(verb);
    const auto add = [&](Action action) { script.actions_.emplace_back(frame, action); };
    if (verb == "key") {
      std::string name;
      bool any = false;
      while (words >> name) {
        Action action{};
        if (!ParseKeyName(name, action)) return fail("unknown key '" + name + "'");
        add(action);
        any = true;
      }
      if (!any) return fail("expected a key name");
    } else if (verb == "type") {
      std::string rest;
      std::getline(words, rest);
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
      add({Kind::kNoMouse});
    } else {
      return fail("unknown action '" + verb + "'");
    }
    std::string extra;
    if (verb != "type" && verb != "key" && (words >> extra)) return fail("unexpected '" + extra + "'");
  }
  std::stable_sort(script.actions_.begin(), script.actions_.end(),
                   [](const auto& left, const auto& right) { return left.first < right.first; });
  return script;
}

void InputScript::DeliverThrough(int frame, platform::Keyboard& keyboard, platform::HostMouse& mouse) {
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
        mouse.x = action.a;
        mouse.y = action.b;
        break;
      case Kind::kPress:
        mouse.buttons = static_cast<uint16_t>(mouse.buttons | action.a);
        break;
      case Kind::kRelease:
        mouse.buttons = static_cast<uint16_t>(mouse.buttons & ~action.a);
        break;
      case Kind::kNoMouse:
        mouse.present = false;
        break;
    }
  }
}

}  // namespace talven::host
