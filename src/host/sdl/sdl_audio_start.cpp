#include "host/sdl/sdl_audio_start.h"

#include <SDL.h>
#include <alsa/error.h>

namespace talven::host {

namespace {

// ALSA's error handler takes the place of its printing; SDL loads the same library, so this reaches the
// errors of SDL's ALSA driver too. What failed still reaches the program through SDL_GetError.
void IgnoreAlsaError(const char* /*file*/, int /*line*/, const char* /*function*/, int /*error*/,
                     const char* /*format*/, ...) {}

}  // namespace

bool StartSdlAudio() {
  snd_lib_error_set_handler(IgnoreAlsaError);
  SDL_SetHint(SDL_HINT_AUDIO_INCLUDE_MONITORS, "1");
  return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

}  // namespace talven::host
