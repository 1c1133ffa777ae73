/*
 * Starts SDL's video subsystem and then checks which driver SDL picked, since a successful start
 * may still show nothing. Environment checks come first, so a missing display is reported without
 * starting SDL. A failed start leaves no video subsystem reference held, and the caller gets one
 * line of explanation if it passed a string.
 */
#include "host/sdl/sdl_video_start.h"

#include <SDL.h>

#include <array>
#include <cstdlib>
#include <string_view>

#include "host/sdl/x11_error_filter.h"

namespace talven::host {

namespace {

constexpr std::string_view kHeadlessHint = "--headless runs without one";
// Drivers that show nothing: chosen only when asked for by name.
constexpr std::array<std::string_view, 2> kInvisibleDrivers = {"offscreen", "dummy"};

// A variable set to nothing counts as not set.
bool EnvironmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

void SetError(std::string* error, const std::string& line) {
  if (error != nullptr) *error = line;
}

}  // namespace

bool StartSdlVideo(std::string* error) {
  const bool driver_asked = EnvironmentSet("SDL_VIDEODRIVER");
  // Naming a driver skips this test, so SDL_VIDEODRIVER=offscreen can start with no display at
  // all.
  if (!driver_asked && !EnvironmentSet("DISPLAY") && !EnvironmentSet("WAYLAND_DISPLAY")) {
    SetError(error, "no display: neither DISPLAY nor WAYLAND_DISPLAY is set; " + std::string(kHeadlessHint));
    return false;
  }
  InstallX11ErrorFilter();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    const char* display = std::getenv("DISPLAY");
    SetError(error, std::string("no display: cannot open ") +
                        (display != nullptr && *display != '\0' ? "display " + std::string(display)
                                                                : "the display") +
                        " (" + SDL_GetError() + "); " + std::string(kHeadlessHint));
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string_view chosen = driver != nullptr ? driver : "";
  for (const std::string_view invisible : kInvisibleDrivers) {
    if (chosen != invisible) continue;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    // A substring match, because the variable may hold a list: "x11,dummy" also accepts dummy. The
    // driver_asked test comes first, as it rules out a null `asked`.
    if (driver_asked && std::string_view(asked).find(invisible) != std::string_view::npos) break;
    // Balances the successful SDL_InitSubSystem above, as the caller sees only a failure.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SetError(error, "no display: only SDL's invisible '" + std::string(chosen) +
                        "' video driver is available; " + std::string(kHeadlessHint));
    return false;
  }
  return true;
}

}  // namespace talven::host
