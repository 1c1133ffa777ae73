// One whole frame of the analysis: conversion of a half-ring, the transform and the waterfall row.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

#include "analysis/analysis_state.h"
#include "analysis/real_fft.h"
#include "analysis/spectrum_row.h"
#include "display/surface/surface.h"
#include "platform/host_link/program_exit.h"
#include "platform/video/video.h"

namespace {

using namespace talven;

// A ring of noise around the converter's midpoint with a tone in it.
class NoiseRing : public analysis::HalfRingSource {
 public:
  // Holds both halves of the ring. The fixed seed gives the same bytes in every run, so that runs
  // can be compared.
  NoiseRing() : bytes_(2 * analysis::kFrameSize) {
    std::mt19937 generator(8192);
    std::uniform_int_distribution<int> noise(-20, 20);
    for (size_t i = 0; i < bytes_.size(); ++i) {
      // A square wave of eight samples, four up and four down. The extremes are 128 - 20 - 30 = 78
      // and 128 + 20 + 30 = 178, so the cast to a byte never wraps.
      bytes_[i] = static_cast<uint8_t>(128 + noise(generator) + (i % 8 < 4 ? 30 : -30));
    }
  }
  const uint8_t* CaptureRing() const override { return bytes_.data(); }
  // Names the second half every time, so each iteration converts the same bytes.
  uint16_t ReadyHalfOffset() const override { return analysis::kFrameSize; }

 private:
  std::vector<uint8_t> bytes_;
};

void BM_AnalysisFrame(benchmark::State& state) {
  NoiseRing ring;
  analysis::AnalysisState analysis(ring);
  analysis.ComputeAnalysisParameters();
  analysis::SplitRadixFft fft;
  int16_t current_row = 0;
  platform::Video video;
  platform::ProcessExit program_exit;
  display::Surface surface(video, program_exit, [](std::string_view) {});
  surface.OpenGraphics();
  surface.SetDisplayMode(display::Surface::kMode640x350);
  surface.SetDrawingWindow(0, 60, platform::Video::kGraphicsWidth - 1, 349, true);
  analysis::SpectrumRow row(analysis, surface);

  for (auto _ : state) {
    analysis.SetSampleOffset(analysis::kFrameSampleOffset);
    analysis.ConvertHalfRing();
    // The order matters: the conversion fills the sample frame, the transform works on it in
    // place, and the row is drawn from the analysis that holds it.
    fft.RealFft(analysis.SampleFrame().data(), analysis::kFrameLog2Size);
    row.DrawSpectrumRow(current_row);
    benchmark::DoNotOptimize(row.PeakBin());
    current_row = static_cast<int16_t>((current_row + 1) % 290);
  }
}
BENCHMARK(BM_AnalysisFrame);

}  // namespace

BENCHMARK_MAIN();
