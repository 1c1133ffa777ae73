#pragma once
#include <string>

namespace talven::host {

// Starts SDL's video on a real display, never on one of SDL's invisible fallbacks (the off-screen or
// dummy driver) unless SDL_VIDEODRIVER asks for it by name. False, with one line saying why and what
// to do in *error, when there is no display to show the window on.
bool StartSdlVideo(std::string* error);

}  // namespace talven::host
