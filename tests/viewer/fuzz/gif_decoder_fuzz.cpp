// Feeds arbitrary files to the picture decoder, from the first block read to the last pixel. Built
// with libFuzzer and the address and undefined-behaviour sanitizers by scripts/fuzz-decoder.sh.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <vector>

#include "display/surface/surface.h"
#include "host/headless/headless_host.h"
#include "platform/machine.h"
#include "support/memory_files.h"
#include "viewer/gif_decoder.h"

namespace {

class FuzzExit final : public talven::platform::ProgramExit {
 protected:
  [[noreturn]] void Terminate(int exit_code) override { __builtin_trap(); }
};

struct Rig {
  talven::host::HeadlessHost host{talven::platform::DosDateTime{2026, 12, 16, 3, 12, 0, 0, 0}};
  FuzzExit exit;
  std::ostringstream output;
  talven::platform::Machine machine{host, exit, output};
  talven::testing::MemoryFiles files;
  talven::display::Surface surface{machine.Screen(), exit, [](std::string_view) {}};
  talven::viewer::GifDecoder decoder{machine, surface, files};
  Rig() {
    surface.OpenGraphics();
    surface.SetDisplayMode(talven::display::Surface::kMode640x350);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Rig rig;
  rig.files.Add("F.GIF", std::vector<uint8_t>(data, data + size));
  if (!rig.decoder.AllocateBuffers()) return 0;
  const int handle = rig.files.Open("F.GIF", true);
  rig.decoder.DecodeOpenedFile(handle, 0, 0);
  rig.files.Close(handle);
  rig.decoder.ReleaseBuffers();
  return 0;
}
