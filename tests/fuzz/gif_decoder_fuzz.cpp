// Feeds arbitrary files to the picture decoder, from the first block read to the last pixel. Built
// with libFuzzer and the address and undefined-behaviour sanitizers by scripts/fuzz.sh gif_decoder.
// The decoder never ends the program: an exit would come out of here as an uncaught exception, which
// the fuzzer reports as a crash.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/decoder_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static talven::testing::DecoderMachine rig(talven::display::Surface::kMode640x350);
  rig.files.Add("F.GIF", std::vector<uint8_t>(data, data + size));
  if (!rig.decoder.AllocateBuffers()) return 0;
  const int handle = rig.files.Open("F.GIF", true);
  rig.decoder.DecodeOpenedFile(handle, 0, 0);
  rig.files.Close(handle);
  rig.decoder.ReleaseBuffers();
  return 0;
}
