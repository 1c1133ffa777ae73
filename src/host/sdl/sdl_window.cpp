#include "host/sdl/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <iostream>

#include "platform/video/video.h"

namespace talven::host {

namespace {
constexpr int kDefaultFrameWidth = platform::Video::kGraphicsWidth;
constexpr auto kFramePixelFormat = SDL_PIXELFORMAT_RGB888;  // 32-bit 0x00RRGGBB in native order
constexpr int kFramePixelBytes = static_cast<int>(sizeof(uint32_t));

// The scale asked for, or the largest that fits the desktop when it is larger (with a warning) or when
// none was asked for.
int FittingScale(const std::string& program, int requested_scale, const SDL_Rect& desktop) {
  const int largest = platform::WindowScale(0, kDefaultFrameWidth, desktop.w, desktop.h);
  if (requested_scale <= 0) return largest;
  if (requested_scale <= largest) return requested_scale;
  std::cerr << program << ": --scale " << requested_scale << " does not fit the " << desktop.w << "x"
            << desktop.h << " desktop; using --scale " << largest << '\n';
  return largest;
}

}  // namespace

SdlWindow::~SdlWindow() { Close(); }

bool SdlWindow::Open(const std::string& title, int scale, bool fullscreen, std::string* error) {
  SDL_Rect desktop{0, 0, kDefaultFrameWidth, platform::MonitorHeight(kDefaultFrameWidth)};
  if (SDL_GetDisplayUsableBounds(0, &desktop) != 0) SDL_GetDisplayBounds(0, &desktop);
  const int window_scale = FittingScale(title, scale, desktop);
  const int width = kDefaultFrameWidth * window_scale;
  const int height = platform::MonitorHeight(kDefaultFrameWidth) * window_scale;
  // Centred where it fits; otherwise from the desktop's top left, so the title bar stays reachable.
  const bool fits = width <= desktop.w && height <= desktop.h;
  const int x = fits ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : desktop.x;
  const int y = fits ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : desktop.y;
  // The window surface is drawn in software and sent as is; without this SDL would route it through
  // an OpenGL texture, which on a machine without a GPU (a software GL) costs several times more.
  // The environment can still override it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(title.c_str(), x, y, width, height, flags);
  if (window_ == nullptr) {
    if (error != nullptr) *error = SDL_GetError();
    return false;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) {
    if (error != nullptr) *error = SDL_GetError();
    Close();
    return false;
  }
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  SDL_UpdateWindowSurface(window_);
  return true;
}

void SdlWindow::SetHidden(bool hidden) {
  if (window_ == nullptr) return;
  if (hidden) {
    SDL_HideWindow(window_);
    return;
  }
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
}

void SdlWindow::Close() {
  if (window_ != nullptr) SDL_DestroyWindow(window_);  // frees the window surface too
  window_ = nullptr;
  drawn_surface_ = nullptr;
  frame_.clear();
  frame_width_ = 0;
  frame_height_ = 0;
}

void SdlWindow::Abandon() {
  window_ = nullptr;
  drawn_surface_ = nullptr;
}

void SdlWindow::Present(const uint32_t* pixels, int width, int height, const std::vector<RowRun>& runs,
                        bool whole) {
  if (window_ == nullptr || width <= 0 || height <= 0) return;
  if (whole || width != frame_width_ || height != frame_height_) {
    frame_.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
    frame_width_ = width;
    frame_height_ = height;
    Draw({}, true);
    return;
  }
  if (runs.empty()) return;
  for (const RowRun& run : runs) {
    const auto first = static_cast<ptrdiff_t>(run.first_row) * width;
    const auto end = static_cast<ptrdiff_t>(run.end_row) * width;
    std::copy(pixels + first, pixels + end, frame_.begin() + first);
  }
  Draw(runs, false);
}

void SdlWindow::PresentAgain() {
  if (window_ != nullptr && !frame_.empty()) Draw({}, true);
}

void SdlWindow::Draw(const std::vector<RowRun>& runs, bool whole) {
  // After a resize the old surface is gone; asking again gives the current one.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  if (surface != drawn_surface_ || surface->w != drawn_width_ || surface->h != drawn_height_) {
    // A new surface (the window was resized) holds nothing yet.
    whole = true;
    drawn_surface_ = surface;
    drawn_width_ = surface->w;
    drawn_height_ = surface->h;
  }
  const platform::ShownRect shown = platform::FitFrame(frame_width_, surface->w, surface->h);
  if (shown.width <= 0 || shown.height <= 0) return;
  if (whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  const std::vector<RowRun> all_rows{{0, frame_height_}};
  changed_rects_.clear();
  for (const RowRun& run : whole ? all_rows : runs) {
    const WindowRows rows = DrawRows(surface, shown, run);
    if (rows.bottom > rows.top)
      changed_rects_.push_back({shown.x, shown.y + rows.top, shown.width, rows.bottom - rows.top});
  }
  if (whole) {
    SDL_UpdateWindowSurface(window_);
  } else if (!changed_rects_.empty()) {
    SDL_UpdateWindowSurfaceRects(window_, changed_rects_.data(), static_cast<int>(changed_rects_.size()));
  }
}

SdlWindow::WindowRows SdlWindow::DrawRows(SDL_Surface* surface, const platform::ShownRect& shown,
                                          RowRun run) {
  // Nearest-neighbour at pixel centres, as a GPU samples: window row y shows frame row
  // floor((y + 1/2) * frame_height / shown_height). Window rows [top, bottom) are then those showing
  // frame rows [first_row, end_row).
  const int64_t frame_h = frame_height_;
  const int64_t shown_h = shown.height;
  const auto window_row_of = [&](int frame_row) {
    const int64_t numerator = 2 * frame_row * shown_h - frame_h;
    return numerator <= 0 ? 0 : static_cast<int>((numerator + 2 * frame_h - 1) / (2 * frame_h));
  };
  const int top = window_row_of(run.first_row);
  const int bottom = window_row_of(run.end_row);
  scaled_row_.resize(static_cast<size_t>(shown.width));
  int scaled_from = -1;
  auto* const base = static_cast<uint8_t*>(surface->pixels);
  const int bytes_per_pixel = surface->format->BytesPerPixel;
  for (int y = top; y < bottom; ++y) {
    const auto frame_row = static_cast<int>((2 * int64_t{y} + 1) * frame_h / (2 * shown_h));
    if (frame_row != scaled_from) {
      const uint32_t* source = &frame_[static_cast<size_t>(frame_row * frame_width_)];
      for (int x = 0; x < shown.width; ++x) {
        scaled_row_[static_cast<size_t>(x)] =
            source[(2 * int64_t{x} + 1) * frame_width_ / (2 * int64_t{shown.width})];
      }
      scaled_from = frame_row;
    }
    uint8_t* destination = base + static_cast<ptrdiff_t>(shown.y + y) * surface->pitch +
                           static_cast<ptrdiff_t>(shown.x) * bytes_per_pixel;
    // Same format: a copy; otherwise SDL converts the row.
    SDL_ConvertPixels(shown.width, 1, kFramePixelFormat, scaled_row_.data(), shown.width * kFramePixelBytes,
                      surface->format->format, destination, surface->pitch);
  }
  return {top, bottom};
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
