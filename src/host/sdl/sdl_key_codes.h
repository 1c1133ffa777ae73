#pragma once
#include <SDL_keyboard.h>
#include <SDL_scancode.h>

#include "platform/bios/bios_key_mapping.h"

namespace talven::host {

// The host key code of an SDL key (see platform::host_key), 0 for keys the BIOS never sees.
int HostKeyOf(SDL_Keycode key);
// The character of the US layout at a key's position, 0 for keys outside the main block. Alt and Ctrl
// combinations fall back to it when the layout's own character is not ASCII (Cyrillic, Greek, ...),
// so Alt-X is the key labelled X in its Latin position.
int HostKeyAtUsPosition(SDL_Scancode scancode);
platform::HostModifiers HostModifiersOf(Uint16 sdl_modifiers);

}  // namespace talven::host
