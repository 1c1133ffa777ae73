#pragma once
#include <cstdint>
#include <vector>

#include "display/surface/surface.h"
#include "support/decoder_machine.h"
#include "support/gif_files.h"

namespace talven::testing {

// A decoder on a headless machine reading from memory files. The end-of-picture prompt is answered
// by a key pressed as the decoder closes the file, after the screen was kept for inspection.
struct DecoderRig : DecoderMachine {
  DecoderRig() : DecoderMachine(display::Surface::kMode640x350) {
    files.on_close = [this] {
      shown = Screen();
      if (answer_prompt) machine.machine.Keys().PushAscii(' ');
    };
  }

  bool Decode(const std::vector<uint8_t>& file) {
    files.Add("PICTURE.GIF", file);
    return decoder.DecodePicture("PICTURE.GIF", 0, 0);
  }
  // The visible screen: one colour number per pixel, 640 per row.
  std::vector<uint8_t> Screen() {
    platform::Video& video = machine.machine.Screen();
    const uint8_t* pixels = video.PagePixels(0);
    return {pixels, pixels + static_cast<size_t>(video.Height()) * platform::Video::kGraphicsWidth};
  }
  int ScreenHeight() { return machine.machine.Screen().Height(); }

  bool answer_prompt = true;
  std::vector<uint8_t> shown;  // the screen when the decoder closed the file
};

// The screen a decoded picture should leave: its pixels in their low four bits, cut at the right and
// bottom edges, colour 0 elsewhere.
inline std::vector<uint8_t> ExpectedScreen(const IndexedPicture& picture, int screen_height) {
  constexpr int kWidth = platform::Video::kGraphicsWidth;
  std::vector<uint8_t> screen(static_cast<size_t>(kWidth) * screen_height, 0);
  for (int y = 0; y < std::min(picture.height, screen_height); ++y)
    for (int x = 0; x < std::min(picture.width, kWidth); ++x)
      screen[static_cast<size_t>(y) * kWidth + x] =
          picture.pixels[static_cast<size_t>(y) * picture.width + x] & 15;
  return screen;
}

// Where two screens differ first, as "x,y", or empty when they are equal.
inline std::string FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i])
      return std::to_string(i % 640) + "," + std::to_string(i / 640) + ": " + std::to_string(a[i]) + " vs " +
             std::to_string(b[i]);
  return {};
}

}  // namespace talven::testing
