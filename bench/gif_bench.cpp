// Saving a whole 640x480 screen as GIF: the encoder, reading every pixel through the surface, against
// giflib encoding the same colour numbers, both writing a file into the same temporary directory.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "display/surface/surface.h"
#include "export/gif_encoder.h"
#include "platform/dos/dos_files.h"
#include "platform/host_link/program_exit.h"
#include "platform/video/video.h"
#include "support/scratch_directory.h"
#include "support/screen_patterns.h"

namespace {

using talven::display::Surface;

// Unscoped, so that the values convert to the integer arguments of the registrations; each
// benchmark casts them back.
enum Pattern { kOneColour, kWaterfallLike, kRandom };

// The order of the members matters: the surface is built on the video and the program exit, and
// the files on the scratch directory's path, so those must be constructed first and destroyed
// last.
struct Rig {
  talven::platform::Video video;
  talven::platform::ProcessExit program_exit;
  Surface surface{video, program_exit, [](std::string_view) {}};
  talven::testing::ScratchDirectory scratch;
  talven::platform::DosFiles files{scratch.Path()};
  std::vector<uint8_t> pixels;

  explicit Rig(Pattern pattern) {
    surface.OpenGraphics();
    surface.SetDisplayMode(Surface::kMode640x480);
    // One byte a pixel, row after row, 307200 in all.
    pixels.resize(std::size_t{640} * 480);
    switch (pattern) {
      case kOneColour:
        talven::testing::FillOneColour(pixels, 1);
        break;
      case kWaterfallLike:
        talven::testing::FillWaterfallLike(pixels, 640);
        break;
      case kRandom:
        talven::testing::FillRandom(pixels);
        break;
    }
    // The same pixels go to page 0 for our encoder and stay in the vector for giflib, so both
    // compress the same picture.
    std::copy(pixels.begin(), pixels.end(), video.PagePixels(0));
  }
};

void BM_WriteGif(benchmark::State& state) {
  Rig rig(static_cast<Pattern>(state.range(0)));
  talven::image_export::GifEncoder encoder(rig.surface, rig.files, rig.program_exit);
  for (auto _ : state) {
    // The corners are inclusive: 0 to 639 and 0 to 479 cover the whole screen.
    if (!encoder.WriteGif("BENCH.GIF", 0, 0, 639, 479, 0, 4)) state.SkipWithError("save failed");
  }
  // Every iteration writes the same name, so this is the size of one picture, not a sum. It lets
  // the two encoders' compression be compared beside their times.
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(rig.scratch.Path() / "BENCH.GIF"));
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_WriteGif)->Arg(kOneColour)->Arg(kWaterfallLike)->Arg(kRandom)->Unit(benchmark::kMillisecond);

void BM_Giflib(benchmark::State& state) {
  Rig rig(static_cast<Pattern>(state.range(0)));
  const std::string path = (rig.scratch.Path() / "GIFLIB.GIF").string();
  for (auto _ : state) {
    int error = 0;
    // The false lets giflib overwrite the file that the previous iteration left.
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (gif == nullptr) {
      state.SkipWithError("giflib could not create the file");
      break;
    }
    // giflib needs a colour table to know the pixel depth; it writes the 16 entries.
    ColorMapObject* colours = GifMakeMapObject(16, nullptr);
    // The chain stops at the first failure, and `ok` then keeps the line loop from running.
    bool ok = EGifPutScreenDesc(gif, 640, 480, 4, 0, colours) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, 640, 480, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < 480; ++y)
      ok = EGifPutLine(gif, rig.pixels.data() + std::size_t{640} * y, 640) == GIF_OK;
    // giflib copies the table into the file's own structure, so this one is still ours to free in
    // each iteration.
    GifFreeMapObject(colours);
    // The close comes first in the condition, so it runs even after a failed write and the file is
    // released either way.
    if (EGifCloseFile(gif, &error) != GIF_OK || !ok) state.SkipWithError("giflib failed");
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_Giflib)->Arg(kOneColour)->Arg(kWaterfallLike)->Arg(kRandom)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
