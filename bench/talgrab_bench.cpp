// The station's batch work on one ten-minute period at the defaults from 12 kHz audio (the recording
// read, the windows transformed, the picture drawn and encoded as PNG), and its peer in the same run:
// sox's spectrogram of the same file at the same picture width (600 columns), at the same height as
// ours (813 rows: sox then transforms 1624 points where we transform 18750) and at its largest (1200
// rows, 2398 points; sox takes no more, so our transform's size cannot be asked of it). sox runs as a
// child program and its time is its CPU time (user and system), as ours is ours; without sox its
// benchmark is skipped with a message. Six periods make an hour.
//
// Also the cost of keeping the state while running: one write of the period's state at the defaults
// (a full period, encoded and written whole through the atomic writer, flushed to the disk), and of
// the history with the stack's periods.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "grabber/file_writer.h"
#include "station/analysis_plan.h"
#include "station/image_files.h"
#include "station/level_scale.h"
#include "station/period_assembly.h"
#include "station/period_picture.h"
#include "station/period_state.h"
#include "talgrab/recording_reader.h"

extern char** environ;

namespace {

using namespace talven;

constexpr int kRateHz = 12000;
constexpr int kPeriodMinutes = 10;
constexpr int kPeriodSeconds = kPeriodMinutes * 60;
constexpr int64_t kStartUs = 1'772'359'200'000'000;  // 2026-03-01 10:00:00 UTC
constexpr size_t kBlockSamples = 1 << 16;            // as the batch run reads

std::filesystem::path WorkDirectory() {
  static const std::filesystem::path directory = [] {
    std::filesystem::path path = std::filesystem::temp_directory_path() / "talgrab_bench";
    std::filesystem::create_directories(path);
    return path;
  }();
  return directory;
}

// A period of a tone in noise, 16-bit, as a receiver's recording.
const std::string& PeriodFile() {
  static const std::string path = [] {
    std::string name = (WorkDirectory() / "period.wav").string();
    SF_INFO info{};
    info.samplerate = kRateHz;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(name.c_str(), SFM_WRITE, &info);
    std::mt19937 random(5);
    std::normal_distribution<float> noise(0.0F, 0.05F);
    std::vector<float> samples(static_cast<size_t>(kRateHz) * kPeriodSeconds);
    for (size_t i = 0; i < samples.size(); ++i) {
      const double t = static_cast<double>(i) / kRateHz;
      samples[i] = noise(random) + 0.01F * static_cast<float>(std::sin(2.0 * std::numbers::pi * 1150.0 * t));
    }
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
    return name;
  }();
  return path;
}

station::AnalysisPlan DefaultPlan() { return *station::MakeAnalysisPlan({}, kRateHz).plan; }

void BM_TalgrabBatchPeriod(benchmark::State& state) {
  const station::AnalysisPlan plan = DefaultPlan();
  const station::PictureStyle style;
  const std::string& recording_path = PeriodFile();  // made before the timing
  size_t picture_bytes = 0;
  for (auto _ : state) {
    std::string why;
    std::unique_ptr<talgrab::RecordingReader> recording = talgrab::RecordingReader::Open(recording_path, why);
    station::NoiseFloor floor(plan.column_seconds);
    station::PeriodAssembly assembly(plan, kPeriodMinutes, [&](const station::PeriodGrid& grid) {
      floor.AddPeriod(grid);
      const station::IndexedImage picture =
          station::DrawPeriodPicture(grid, plan, style, station::ChooseLevelScale(floor, style.level), "");
      picture_bytes = station::EncodeImage(picture, station::ImageFormat::kPng, 0).size();
    });
    int64_t samples_read = 0;
    for (;;) {
      const std::vector<float>& block = recording->Read(kBlockSamples);
      if (block.empty()) break;
      assembly.Feed(block, static_cast<double>(kStartUs) + static_cast<double>(samples_read) * 1e6 / kRateHz);
      samples_read += static_cast<int64_t>(block.size());
    }
    assembly.Finish();
  }
  state.counters["picture_bytes"] = static_cast<double>(picture_bytes);
}
BENCHMARK(BM_TalgrabBatchPeriod)->Unit(benchmark::kMillisecond);

// sox's CPU time for the period's spectrogram, 600 columns by `rows`; negative when it could not run.
double SoxCpuSeconds(int rows) {
  const std::string output = (WorkDirectory() / "sox.png").string();
  const std::string height = std::to_string(rows);
  const char* arguments[] = {"sox", PeriodFile().c_str(), "-n", "spectrogram",  "-x",   "600",
                             "-y",  height.c_str(),       "-o", output.c_str(), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, "sox", nullptr, nullptr, const_cast<char* const*>(arguments), environ) != 0)
    return -1.0;
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1.0;
  const auto seconds = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_PeerSoxSpectrogramPeriod(benchmark::State& state) {
  const auto rows = static_cast<int>(state.range(0));
  PeriodFile();
  for (auto _ : state) {
    const double cpu_seconds = SoxCpuSeconds(rows);
    if (cpu_seconds < 0.0) {
      state.SkipWithError("sox did not run (is it installed?): no peer figure");
      break;
    }
    state.SetIterationTime(cpu_seconds);
  }
}
// Its own CPU time, which Google Benchmark cannot see in a child: the time shown is that, per period.
BENCHMARK(BM_PeerSoxSpectrogramPeriod)->Arg(813)->Arg(1200)->UseManualTime()->Unit(benchmark::kMillisecond);

// A whole period at the defaults, as the live station holds it.
station::PeriodGrid FullGrid(const station::AnalysisPlan& plan) {
  station::PeriodGrid grid(kStartUs, int64_t{kPeriodSeconds} * 1'000'000, 1'000'000, plan.bin_count);
  std::vector<float> power(static_cast<size_t>(plan.bin_count), 1e-6F);
  for (int column = 0; column < grid.Columns(); ++column) {
    for (int window = 0; window < plan.windows_per_column; ++window)
      grid.Add(grid.StartUs() + int64_t{column} * 1'000'000 + 500'000, power);
  }
  return grid;
}

void BM_KeepPeriodState(benchmark::State& state) {
  const station::AnalysisPlan plan = DefaultPlan();
  const station::PeriodGrid grid = FullGrid(plan);
  grabber::AtomicFileWriter writer;
  size_t bytes = 0;
  for (auto _ : state) {
    const station::StateBytes encoded = station::EncodePeriodState(grid, plan);
    bytes = encoded.Size();
    if (writer.ReplacePieces(WorkDirectory() / ".talgrab-state", encoded.Pieces()) != 0)
      state.SkipWithError("cannot write");
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_KeepPeriodState)->Unit(benchmark::kMillisecond);

void BM_KeepHistory(benchmark::State& state) {
  const station::AnalysisPlan plan = DefaultPlan();
  const std::deque<station::PeriodGrid> stacked(static_cast<size_t>(state.range(0)), FullGrid(plan));
  grabber::AtomicFileWriter writer;
  size_t bytes = 0;
  for (auto _ : state) {
    const station::StateBytes encoded =
        station::EncodeHistory(kStartUs, {-90.0, 600.0}, stacked, plan, int64_t{kPeriodSeconds} * 1'000'000);
    bytes = encoded.Size();
    if (writer.ReplacePieces(WorkDirectory() / ".talgrab-history", encoded.Pieces()) != 0)
      state.SkipWithError("cannot write");
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_KeepHistory)->Arg(0)->Arg(6)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
