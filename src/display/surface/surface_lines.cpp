#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "display/surface/surface.h"

namespace talven::display {

void Surface::DrawLine(int x1, int y1, int x2, int y2) {
  if (!Drawable()) return;
  PlotLine(ClampCoordinate(x1) + window_.left, ClampCoordinate(y1) + window_.top,
           ClampCoordinate(x2) + window_.left, ClampCoordinate(y2) + window_.top);
}

void Surface::DrawRectangle(int x1, int y1, int x2, int y2) {
  if (!Drawable()) return;
  x1 = ClampCoordinate(x1) + window_.left;
  y1 = ClampCoordinate(y1) + window_.top;
  x2 = ClampCoordinate(x2) + window_.left;
  y2 = ClampCoordinate(y2) + window_.top;
  PlotLine(x1, y1, x2, y1);
  PlotLine(x2, y1, x2, y2);
  PlotLine(x2, y2, x1, y2);
  PlotLine(x1, y2, x1, y1);
}

// Bresenham with both endpoints, always stepped from the left (or top) end, so a line and its
// reverse cover the same pixels. Pixels outside the clip rectangle are skipped one by one, which
// keeps the visible part identical to the unclipped line.
void Surface::PlotLine(int x1, int y1, int x2, int y2) {
  if (std::max(x1, x2) < clip_.left || std::min(x1, x2) > clip_.right || std::max(y1, y2) < clip_.top ||
      std::min(y1, y2) > clip_.bottom) {
    return;
  }
  uint8_t* pixels = DrawPixels();
  const uint8_t colour = draw_colour_;
  if (y1 == y2) {  // one row: a single fill of the same pixels the steps below would plot
    const int first = std::max(std::min(x1, x2), clip_.left);
    const int last = std::min(std::max(x1, x2), clip_.right);
    std::memset(pixels + Offset(first, y1), colour, static_cast<size_t>(last - first) + 1);
    video_.MarkChanged();
    return;
  }
  const Rect clip = clip_;
  auto plot = [&](int x, int y) {
    if (clip.Contains(x, y)) pixels[Offset(x, y)] = colour;
  };
  const int dx = std::abs(x2 - x1);
  const int dy = std::abs(y2 - y1);
  if (dx >= dy) {
    if (x1 > x2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    const int step_y = y2 > y1 ? 1 : -1;
    int error = dx / 2;
    for (int x = x1, y = y1; x <= x2; ++x) {
      plot(x, y);
      error -= dy;
      if (error < 0) {
        y += step_y;
        error += dx;
      }
    }
  } else {
    if (y1 > y2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    const int step_x = x2 > x1 ? 1 : -1;
    int error = dy / 2;
    for (int y = y1, x = x1; y <= y2; ++y) {
      plot(x, y);
      error -= dx;
      if (error < 0) {
        x += step_x;
        error += dy;
      }
    }
  }
  video_.MarkChanged();
}

}  // namespace talven::display
