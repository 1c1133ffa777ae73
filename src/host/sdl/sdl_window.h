#pragma once
#include <cstdint>
#include <string>

#include "platform/display_fit.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace talven::host {

// The program's window: shows frames of 0xRRGGBB pixels at the monitor's 4:3 shape, scaled to the
// window, nearest-neighbour. Owns the SDL window, renderer and texture; needs SDL video initialised.
class SdlWindow {
 public:
  SdlWindow() = default;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;
  ~SdlWindow();

  // Opens the window at scale x 640x480 (scale 0: the largest that fits the desktop). On failure
  // returns false with the reason in *error.
  bool Open(const std::string& title, int scale, bool fullscreen, std::string* error);
  void Close();
  bool IsOpen() const { return window_ != nullptr; }

  // Shows a frame of width x height pixels, row-major.
  void Present(const uint32_t* pixels, int width, int height);
  // Shows the last frame again (after the window was exposed or resized).
  void PresentAgain();
  void ToggleFullscreen();

  // Where the last frame sits, in window coordinates (mouse events arrive in these).
  platform::ShownRect ShownInWindow() const;

 private:
  void Draw();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int frame_width_ = 0;
  int frame_height_ = 0;
};

}  // namespace talven::host
