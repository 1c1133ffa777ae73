// The frame transform against FFTW's real-to-complex plan of the same length, in one run.
// After the runs the ratio of the fastest repetitions (CPU time) is printed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "analysis/real_fft.h"

#ifdef TALVEN_HAVE_FFTW
#include <fftw3.h>
#endif

namespace {

constexpr uint16_t kLog2n = 12;
constexpr int kN = 1 << kLog2n;

// A captured frame: bytes less the sample offset, as the conversion produces them.
std::vector<double> CapturedFrame() {
  std::mt19937 generator(4096);
  std::uniform_int_distribution<int> bytes(0, 255);
  std::vector<double> frame(kN);
  for (double& sample : frame) sample = bytes(generator) - 100;
  return frame;
}

// Both transforms start from a fresh copy of the frame, so the copy is measured on its own too.
void BM_FrameCopy(benchmark::State& state) {
  const std::vector<double> frame = CapturedFrame();
  std::vector<double> work(kN);
  for (auto _ : state) {
    std::memcpy(work.data(), frame.data(), kN * sizeof(double));
    benchmark::DoNotOptimize(work.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FrameCopy);

void BM_RealFft(benchmark::State& state) {
  talven::analysis::SplitRadixFft fft;
  const std::vector<double> frame = CapturedFrame();
  std::vector<double> work(kN);
  for (auto _ : state) {
    std::memcpy(work.data(), frame.data(), kN * sizeof(double));
    benchmark::DoNotOptimize(fft.RealFft(work.data(), kLog2n));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RealFft);

#ifdef TALVEN_HAVE_FFTW
void BM_FftwR2c(benchmark::State& state) {
  const std::vector<double> frame = CapturedFrame();
  double* in = fftw_alloc_real(kN);
  fftw_complex* out = fftw_alloc_complex(kN / 2 + 1);
  fftw_plan plan = fftw_plan_dft_r2c_1d(kN, in, out, FFTW_MEASURE);
  for (auto _ : state) {
    std::memcpy(in, frame.data(), kN * sizeof(double));
    fftw_execute(plan);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  fftw_destroy_plan(plan);
  fftw_free(out);
  fftw_free(in);
}
BENCHMARK(BM_FftwR2c);
#endif

// Keeps the fastest time per benchmark over all repetitions.
class FastestReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const std::string name = run.run_name.function_name;
      const double ns = run.GetAdjustedCPUTime();
      auto [entry, inserted] = fastest_ns_.emplace(name, ns);
      if (!inserted) entry->second = std::min(entry->second, ns);
    }
  }
  const std::map<std::string, double>& FastestNs() const { return fastest_ns_; }

 private:
  std::map<std::string, double> fastest_ns_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  FastestReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const auto& fastest = reporter.FastestNs();
  const auto ours = fastest.find("BM_RealFft");
  const auto peer = fastest.find("BM_FftwR2c");
  const auto copy = fastest.find("BM_FrameCopy");
  if (ours != fastest.end() && peer != fastest.end() && copy != fastest.end()) {
    std::printf("RealFft / FFTW r2c, N=%d, fastest repetitions, CPU time: %.2f with the frame copy, %.2f without\n",
                kN, ours->second / peer->second,
                (ours->second - copy->second) / (peer->second - copy->second));
  }
  return 0;
}
