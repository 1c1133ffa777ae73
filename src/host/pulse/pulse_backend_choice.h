#pragma once
#include <string_view>

namespace talven::host {

// Whether capture goes straight to the pulse server (PulseAudio's, or PipeWire's) rather than through SDL,
// given SDL_AUDIODRIVER (nullptr when unset): yes when it is unset or empty, or when the driver SDL would
// try first is pulseaudio or pipewire. Any other driver named is the user's choice, kept by going
// through SDL. Whether the server can be reached is a separate question.
bool PulseCaptureWanted(const char* sdl_audio_driver);

}  // namespace talven::host
