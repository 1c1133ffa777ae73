#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/sdl/display_fit.h"
#include "host/sdl/page_changes.h"

struct SDL_Window;
struct SDL_Surface;
struct SDL_Rect;

namespace talven::host {

// The program's window: shows frames of 0xRRGGBB pixels at the monitor's 4:3 shape, scaled to the
// window, nearest-neighbour. Draws straight into the window's own surface (shared memory with the X
// server where there is one) and sends only the rows that changed since the last frame (PageChanges
// tells which), each run of them as one rectangle of a single update: the waterfall adds one row at a
// time and a readout changes elsewhere, and a whole-window present through a renderer costs far more
// than the program's own work. Needs SDL video initialised.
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
  // Forgets the window without a call to the display, which has gone away.
  void Abandon();
  bool IsOpen() const { return window_ != nullptr; }

  // Shows a frame of width x height pixels, row-major, of which only the rows in `runs` changed since
  // the last one (all of them when `whole`, or when the size changed).
  void Present(const uint32_t* pixels, int width, int height, const std::vector<RowRun>& runs, bool whole);
  // Shows the last frame again, whole (after the window was exposed or resized).
  void PresentAgain();
  void ToggleFullscreen();
  // Takes the window off the screen while another program's window has it, and brings it back.
  void SetHidden(bool hidden);

  // Where the last frame sits, in window coordinates (mouse events arrive in these).
  platform::ShownRect ShownInWindow() const;

 private:
  // Draws the runs of frame rows [first_row, end_row) into the window surface and sends them in one
  // update; the whole window, borders too, when `whole`.
  void Draw(const std::vector<RowRun>& runs, bool whole);
  struct WindowRows {
    int top;
    int bottom;
  };
  // Scales one run into the surface; the window rows it covers.
  WindowRows DrawRows(SDL_Surface* surface, const platform::ShownRect& shown, RowRun run);

  SDL_Window* window_ = nullptr;
  SDL_Surface* drawn_surface_ = nullptr;  // the surface drawn into last, with its size
  int drawn_width_ = 0;
  int drawn_height_ = 0;
  std::vector<uint32_t> frame_;          // the frame last shown
  std::vector<uint32_t> scaled_row_;     // one frame row at the window's scale
  std::vector<SDL_Rect> changed_rects_;  // the window rectangles they cover
  int frame_width_ = 0;
  int frame_height_ = 0;
};

}  // namespace talven::host
