#pragma once

namespace talven::host {

// SDL wakes a thread waiting for window events by sending an event to the window on a second X
// connection, and it does so also when the waiting thread itself has just queued an event. When the
// program closes its window right after such an event, the server can take the window's destruction
// on the first connection before the wake-up on the second, and answers the wake-up with BadWindow;
// Xlib's default handler then ends the program with exit code 1 after it has closed properly. This
// filter drops exactly that error (BadWindow on a sent event: nothing is lost, the window is gone) and
// hands every other error to the handler that was in place before.
//
// Install before SDL's video starts, so that SDL's own handler chains to it and SDL puts it back
// when its video ends. Installing it again does nothing.
void InstallX11ErrorFilter();

}  // namespace talven::host
