/*
 * Translates SDL key symbols, key positions and modifier bits into the platform's host key codes
 * and HostModifiers. The functions keep no state and don't call each other: one lookup goes by the
 * character the layout gives a key, the other by where the key sits. Both lookups return 0 for a
 * key they don't map, so 0 can't be used as a key code.
 */
#include "host/sdl/sdl_key_codes.h"

namespace talven::host {

namespace {
// Enter, Escape, Backspace and Tab lie below this range and Delete (0x7F) just above it, so they
// reach the switch in HostKeyOf instead of passing through as characters.
constexpr SDL_Keycode kFirstAsciiKey = 0x20;
constexpr SDL_Keycode kLastAsciiKey = 0x7E;
}  // namespace

int HostKeyOf(SDL_Keycode key) {
  namespace hk = platform::host_key;
  // SDL names printable keys by their unshifted character, as the host key codes do.
  if (key >= kFirstAsciiKey && key <= kLastAsciiKey) return key;
  // Relies on both sides numbering F1 to F12 consecutively: F5 gives kF1 + 4. F13 and up end as 0.
  if (key >= SDLK_F1 && key <= SDLK_F12) return hk::kF1 + (key - SDLK_F1);
  // SDL numbers keypad 1 to 9 in a row with 0 after 9, so keypad 3 gives kKeypad0 + 3 and keypad 0
  // needs its own case below.
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return hk::kKeypad0 + 1 + (key - SDLK_KP_1);
  switch (key) {
    case SDLK_RETURN:
      return hk::kEnter;
    case SDLK_ESCAPE:
      return hk::kEscape;
    case SDLK_BACKSPACE:
      return hk::kBackspace;
    case SDLK_TAB:
      return hk::kTab;
    case SDLK_UP:
      return hk::kUp;
    case SDLK_DOWN:
      return hk::kDown;
    case SDLK_LEFT:
      return hk::kLeft;
    case SDLK_RIGHT:
      return hk::kRight;
    case SDLK_HOME:
      return hk::kHome;
    case SDLK_END:
      return hk::kEnd;
    case SDLK_PAGEUP:
      return hk::kPageUp;
    case SDLK_PAGEDOWN:
      return hk::kPageDown;
    case SDLK_INSERT:
      return hk::kInsert;
    case SDLK_DELETE:
      return hk::kDelete;
    case SDLK_PAUSE:
      return hk::kPause;
    case SDLK_KP_0:
      return hk::kKeypad0;
    case SDLK_KP_PERIOD:
      return hk::kKeypadPeriod;
    case SDLK_KP_ENTER:
      return hk::kKeypadEnter;
    case SDLK_KP_PLUS:
      return hk::kKeypadPlus;
    case SDLK_KP_MINUS:
      return hk::kKeypadMinus;
    default:
      return 0;
  }
}

int HostKeyAtUsPosition(SDL_Scancode scancode) {
  // Letters come out in lower case whatever Shift is; 0 follows 9 in scancode order, hence its
  // separate case.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return 'a' + (scancode - SDL_SCANCODE_A);
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return '1' + (scancode - SDL_SCANCODE_1);
  switch (scancode) {
    case SDL_SCANCODE_0:
      return '0';
    case SDL_SCANCODE_MINUS:
      return '-';
    case SDL_SCANCODE_EQUALS:
      return '=';
    case SDL_SCANCODE_LEFTBRACKET:
      return '[';
    case SDL_SCANCODE_RIGHTBRACKET:
      return ']';
    case SDL_SCANCODE_BACKSLASH:
      return '\\';
    case SDL_SCANCODE_SEMICOLON:
      return ';';
    case SDL_SCANCODE_APOSTROPHE:
      return '\'';
    case SDL_SCANCODE_GRAVE:
      return '`';
    case SDL_SCANCODE_COMMA:
      return ',';
    case SDL_SCANCODE_PERIOD:
      return '.';
    case SDL_SCANCODE_SLASH:
      return '/';
    default:
      return 0;
  }
}

platform::HostModifiers HostModifiersOf(Uint16 sdl_modifiers) {
  platform::HostModifiers modifiers;
  // Each SDL mask covers the left and right key, so either one sets the flag.
  modifiers.shift = (sdl_modifiers & KMOD_SHIFT) != 0;
  modifiers.ctrl = (sdl_modifiers & KMOD_CTRL) != 0;
  // AltGr (reported as Mode) types characters on many layouts: those keys speak through their text.
  modifiers.alt = (sdl_modifiers & KMOD_ALT) != 0 && (sdl_modifiers & KMOD_MODE) == 0;
  modifiers.num_lock = (sdl_modifiers & KMOD_NUM) != 0;
  return modifiers;
}

}  // namespace talven::host
