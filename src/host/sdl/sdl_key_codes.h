#pragma once
#include <SDL_keyboard.h>

#include "platform/bios_key_mapping.h"

namespace talven::host {

// The host key code of an SDL key (see platform::host_key), 0 for keys the BIOS never sees.
int HostKeyOf(SDL_Keycode key);
platform::HostModifiers HostModifiersOf(Uint16 sdl_modifiers);

}  // namespace talven::host
