// The surface's share of a frame: one waterfall row of single pixels, and the band copy between pages.
#include <benchmark/benchmark.h>

#include <string_view>
#include <vector>

#include "display/surface/surface.h"
#include "platform/host_link/program_exit.h"
#include "platform/video/video.h"

namespace {

using talven::display::Surface;

// The setup runs in the constructor, before the timed loop: graphics are opened, then the mode is
// chosen, then the window of 290 rows is set.
struct Rig {
  talven::platform::Video video;
  talven::platform::ProcessExit program_exit;
  Surface surface{video, program_exit, [](std::string_view) {}};
  Rig() {
    surface.OpenGraphics();
    surface.SetDisplayMode(Surface::kMode640x350);
    surface.SetDrawingWindow(0, 60, 639, 349, true);
  }
};

// Eleven more than the 640 columns, so some columns are set twice.
constexpr int kBandBins = 651;  // pixels set per waterfall row

void BM_WaterfallRowOfPixels(benchmark::State& state) {
  Rig rig;
  int row = 0;
  for (auto _ : state) {
    // Scales bins to columns: bin 650 gives 650 * 640 / 651 = 639, the last one. The mask cycles
    // through colours 0 to 15.
    for (int bin = 0; bin < kBandBins; ++bin) rig.surface.SetPixel(bin * 640 / kBandBins, row, bin & 15);
    row = (row + 1) % 290;
  }
  state.SetItemsProcessed(state.iterations() * kBandBins);
}
BENCHMARK(BM_WaterfallRowOfPixels);

void BM_BandCopy640x10(benchmark::State& state) {
  Rig rig;
  std::vector<uint8_t> band(Surface::ImageBufferSize(0, 0, 639, 9));
  for (auto _ : state) {
    // The draw page decides where both the read and the write go, so it is set back to 0 each time
    // after the write to page 1.
    rig.surface.SetDrawPage(0);
    rig.surface.ReadImage(0, 220, 639, 229, band);
    rig.surface.SetDrawPage(1);
    rig.surface.WriteImage(0, 0, band, Surface::kImageCopy);
    benchmark::DoNotOptimize(band.data());
  }
}
BENCHMARK(BM_BandCopy640x10);

// The trailing blanks are characters of the text too, so they belong to the measured line.
void BM_TextLine8x8(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) rig.surface.WriteTextAt(490, 0, "Max Freq=         ");
}
BENCHMARK(BM_TextLine8x8);

}  // namespace

BENCHMARK_MAIN();
