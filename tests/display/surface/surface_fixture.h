/*
 * Gives the surface tests a surface on a fresh video device, with an exit that throws ProgramEnded
 * and a list collecting the lines the surface writes. Tests call Open first, draw through the
 * surface, and check the result with helpers that access the page memory directly.
 */
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "display/surface/surface.h"
#include "platform/host_link/program_exit.h"
#include "platform/video/video.h"
#include "support/throwing_exit.h"

namespace talven::display::testing {

using talven::testing::ProgramEnded;
using talven::testing::ThrowingExit;

// Corners are inclusive, so a single pixel has left equal to right and top equal to bottom.
struct Box {
  int left, top, right, bottom;
  bool operator==(const Box&) const = default;
};

class SurfaceTest : public ::testing::Test {
 protected:
  // A failed ASSERT here leaves only this helper; the calling test goes on.
  void Open(int mode = Surface::kMode640x350) {
    surface.OpenGraphics();
    surface.SetDisplayMode(mode);
    ASSERT_EQ(surface.GraphicsStatus(), Surface::kStatusOk);
  }
  int Pixel(int x, int y, int page = 0) const {
    return video.PagePixels(page)[y * platform::Video::kGraphicsWidth + x];
  }
  // Bypasses the surface: no window offset, clipping or colour mask, so the caller must stay on
  // the page.
  void Poke(int x, int y, int colour, int page = 0) {
    video.PagePixels(page)[y * platform::Video::kGraphicsWidth + x] = static_cast<uint8_t>(colour);
  }
  int CountNonZero(int page = 0) const {
    int count = 0;
    const uint8_t* pixels = video.PagePixels(page);
    for (int i = 0; i < platform::Video::kGraphicsWidth * video.Height(); ++i) count += pixels[i] != 0;
    return count;
  }
  // Smallest box around every non-zero pixel; {0, 0, -1, -1} when there is none.
  Box Extent(int page = 0) const {
    // Starts inside out, so the first lit pixel sets all four sides.
    Box box{platform::Video::kGraphicsWidth, video.Height(), -1, -1};
    for (int y = 0; y < video.Height(); ++y) {
      for (int x = 0; x < platform::Video::kGraphicsWidth; ++x) {
        if (Pixel(x, y, page) == 0) continue;
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x);
        box.bottom = std::max(box.bottom, y);
      }
    }
    return box.right < 0 ? Box{0, 0, -1, -1} : box;
  }

  platform::Video video;
  ThrowingExit program_exit;
  std::vector<std::string> lines;
  // Declared last because it is built from the video and the exit above.
  Surface surface{video, program_exit, [this](std::string_view line) { lines.emplace_back(line); }};
};

}  // namespace talven::display::testing
