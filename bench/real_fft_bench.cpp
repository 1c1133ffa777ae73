// The frame transform against FFTW's real-to-complex plan of the same length, in one run.
// After the runs the fastest and median repetitions (CPU time) and their ratios are printed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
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

// Keeps every repetition's CPU time per benchmark, for the fastest and the median.
class RepetitionReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      times_ns_[run.run_name.function_name].push_back(run.GetAdjustedCPUTime());
    }
  }
  // The fastest and the median repetition of a benchmark, or nothing when it did not run.
  std::optional<std::pair<double, double>> FastestAndMedianNs(const std::string& name) const {
    const auto found = times_ns_.find(name);
    if (found == times_ns_.end() || found->second.empty()) return std::nullopt;
    std::vector<double> sorted = found->second;
    std::sort(sorted.begin(), sorted.end());
    const size_t middle = sorted.size() / 2;
    const double median = sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
    return std::make_pair(sorted.front(), median);
  }

 private:
  std::map<std::string, std::vector<double>> times_ns_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RepetitionReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const auto ours = reporter.FastestAndMedianNs("BM_RealFft");
  const auto peer = reporter.FastestAndMedianNs("BM_FftwR2c");
  const auto copy = reporter.FastestAndMedianNs("BM_FrameCopy");
  if (ours && peer && copy) {
    std::printf("CPU time, N=%d: RealFft min %.0f ns, median %.0f ns; FFTW r2c min %.0f ns, median %.0f ns\n",
                kN, ours->first, ours->second, peer->first, peer->second);
    std::printf("RealFft / FFTW r2c, fastest repetitions: %.2f with the frame copy, %.2f without\n",
                ours->first / peer->first, (ours->first - copy->first) / (peer->first - copy->first));
    std::printf("RealFft / FFTW r2c, median repetitions: %.2f with the frame copy, %.2f without\n",
                ours->second / peer->second, (ours->second - copy->second) / (peer->second - copy->second));
  }
  return 0;
}
