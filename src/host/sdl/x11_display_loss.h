#pragma once
#include <functional>
#include <string_view>

namespace talven::host {

// When its connection to the X server breaks (the server ended, say), Xlib ends the process itself,
// from wherever the program was: its own message, exit code 1, none of the program's exit procedures.
// This puts a handler in its place that calls `lost` with the display's name instead. `lost` must end
// the program without another X call; a second loss (an X call made while ending) ends the process at
// once with exit code 1. An empty `lost` puts Xlib's handler back.
//
// Xlib keeps one such handler for the whole process, without a context argument, so the function it
// is to call can only be kept where that handler finds it: at file scope, like the error filter's.
void OnX11DisplayLost(std::function<void(std::string_view display_name)> lost);

}  // namespace talven::host
