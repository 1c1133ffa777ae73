#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bios/keyboard.h"
#include "platform/mouse/host_mouse.h"

namespace talven::app {

// Keys, typed text and mouse actions for a batch run, each at a frame number.
//
// Line format (one action per line; blank lines and lines starting with '#' are ignored):
//   FRAME key NAME...       keys: a single character, Enter, Esc, Backspace, Tab, Space, F1..F10,
//                           Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del, plus, minus,
//                           alt+LETTER, alt+minus, alt+equals, ctrl+break
//   FRAME type TEXT         every character of the rest of the line as a key
//   FRAME mouse X Y         pointer to screen pixel (X, Y)
//   FRAME press left|right  button down
//   FRAME release left|right
//   FRAME nomouse           the mouse driver is gone from this frame on (at frame 0: from the start)
//   FRAME shot FILE.png     the screen as shown at that moment, as a PNG (the rest of the line names it)
class InputScript {
 public:
  struct Action {
    enum class Kind { kAscii, kExtended, kCtrlBreak, kMouseMove, kPress, kRelease, kNoMouse, kShot };
    Kind kind;
    int a = 0;  // for kShot: the index of its file name
    int b = 0;
  };
  // Writes the visible screen to the named file.
  using ShotWriter = std::function<void(const std::string& path)>;

  // Parses the script; on a bad line returns nullopt and sets error to a message naming the line.
  static std::optional<InputScript> Parse(std::string_view text, const std::string& source_name,
                                          std::string& error);

  // Delivers the actions of every frame up to and including frame; screenshots go to write_shot.
  void DeliverThrough(int frame, platform::Keyboard& keyboard, platform::HostMouse& mouse,
                      const ShotWriter& write_shot = {});
  bool Exhausted() const { return next_ == actions_.size(); }
  // The frame of the next undelivered action, or -1.
  int NextFrame() const { return Exhausted() ? -1 : actions_[next_].first; }

 private:
  std::vector<std::pair<int, Action>> actions_;  // in frame order, ties in script order
  std::vector<std::string> shot_paths_;
  size_t next_ = 0;
  bool no_mouse_from_start_ = false;
};

// Looks up a key name of the script format: fills an action, or returns false.
bool ParseKeyName(std::string_view name, InputScript::Action& action);

}  // namespace talven::app
