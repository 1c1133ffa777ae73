#include "host/sdl/sdl_window.h"

#include <SDL.h>

#include "platform/video.h"

namespace talven::host {

namespace {
constexpr int kDefaultFrameWidth = platform::Video::kGraphicsWidth;
}

SdlWindow::~SdlWindow() { Close(); }

bool SdlWindow::Open(const std::string& title, int scale, bool fullscreen, std::string* error) {
  SDL_Rect desktop{0, 0, kDefaultFrameWidth, platform::MonitorHeight(kDefaultFrameWidth)};
  if (SDL_GetDisplayUsableBounds(0, &desktop) != 0) SDL_GetDisplayBounds(0, &desktop);
  const int window_scale = platform::WindowScale(scale, kDefaultFrameWidth, desktop.w, desktop.h);
  const int width = kDefaultFrameWidth * window_scale;
  const int height = platform::MonitorHeight(kDefaultFrameWidth) * window_scale;
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ =
      SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (window_ == nullptr) {
    if (error != nullptr) *error = SDL_GetError();
    return false;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");  // pixels stay sharp-edged when scaled
  // No vsync: presenting must never hold up the capture's polling loop for a display refresh.
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) {
    if (error != nullptr) *error = SDL_GetError();
    Close();
    return false;
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
  return true;
}

void SdlWindow::Close() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  frame_width_ = 0;
  frame_height_ = 0;
}

void SdlWindow::Present(const uint32_t* pixels, int width, int height) {
  if (renderer_ == nullptr || width <= 0 || height <= 0) return;
  if (texture_ == nullptr || width != frame_width_ || height != frame_height_) {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    // RGB888 is 32-bit 0x00RRGGBB in native order: the frame's own layout, so no conversion.
    texture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (texture_ == nullptr) return;
    frame_width_ = width;
    frame_height_ = height;
  }
  SDL_UpdateTexture(texture_, nullptr, pixels, width * static_cast<int>(sizeof(uint32_t)));
  Draw();
}

void SdlWindow::PresentAgain() {
  if (texture_ != nullptr) Draw();
}

void SdlWindow::Draw() {
  int output_width = 0;
  int output_height = 0;
  SDL_GetRendererOutputSize(renderer_, &output_width, &output_height);
  const platform::ShownRect shown = platform::FitFrame(frame_width_, output_width, output_height);
  const SDL_Rect destination{shown.x, shown.y, shown.width, shown.height};
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &destination);
  SDL_RenderPresent(renderer_);
}

void SdlWindow::ToggleFullscreen() {
  if (window_ == nullptr) return;
  const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

platform::ShownRect SdlWindow::ShownInWindow() const {
  int width = 0;
  int height = 0;
  if (window_ != nullptr) SDL_GetWindowSize(window_, &width, &height);
  return platform::FitFrame(frame_width_ > 0 ? frame_width_ : kDefaultFrameWidth, width, height);
}

}  // namespace talven::host
