#pragma once
#include <string_view>

#include "display/surface/surface.h"
#include "support/memory_files.h"
#include "support/test_machine.h"
#include "viewer/gif_decoder.h"

namespace talven::testing {

// The picture decoder on a headless machine, reading memory files and drawing on a graphics surface
// in the given mode: what the decoder's tests, its benchmark and its fuzzer all run it on.
struct DecoderMachine {
  explicit DecoderMachine(int display_mode) {
    surface.OpenGraphics();
    surface.SetDisplayMode(display_mode);
  }

  TestMachine machine;
  MemoryFiles files;
  display::Surface surface{machine.machine.Screen(), machine.exit, [](std::string_view) {}};
  viewer::GifDecoder decoder{machine.machine, surface, files};
};

}  // namespace talven::testing
