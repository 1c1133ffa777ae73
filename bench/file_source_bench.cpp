// The file input over a minute of 8 kHz sound, as a batch run reads it (a half-ring at a time); its rate
// converter alone on the same samples in the same blocks; and libsoxr's low quality converting them
// the same way, as the peer.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <soxr.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "audio/audio_file_source.h"
#include "audio/rate_converter.h"

namespace {

using namespace talven;

constexpr int kFileRateHz = 8000;
constexpr int kSeconds = 60;
// About 8196.7 Hz, slightly above the file's 8000, so conversion makes roughly 1.025 samples for
// each one read.
constexpr double kCardRateHz = 1e6 / 122;
// At the card's rate 4096 samples last just under half a second.
constexpr size_t kHalf = 4096;

// The tone climbs evenly from 300 Hz towards 1500 Hz over 480000 samples. The phase is summed step
// by step, not computed from the time, so that the changing frequency causes no jumps in the wave.
std::vector<float> SweepSamples() {
  std::vector<float> samples(static_cast<size_t>(kFileRateHz) * kSeconds);
  double phase = 0.0;
  for (size_t i = 0; i < samples.size(); ++i) {
    const double hz = 300.0 + 1200.0 * static_cast<double>(i) / static_cast<double>(samples.size());
    phase += 2.0 * std::numbers::pi * hz / kFileRateHz;
    samples[i] = static_cast<float>(0.4 * std::sin(phase));
  }
  return samples;
}

// The static path is set by a lambda that runs once, at the first call, which also writes the
// file. Later calls return the same path without writing again.
const std::string& SweepFile() {
  static const std::string path = [] {
    std::string name = (std::filesystem::temp_directory_path() / "talven_bench_sweep.wav").string();
    SF_INFO info{};
    info.samplerate = kFileRateHz;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(name.c_str(), SFM_WRITE, &info);
    const std::vector<float> samples = SweepSamples();
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
    return name;
  }();
  return path;
}

void BM_FileAudioSourceMinute(benchmark::State& state) {
  std::string error;
  auto source = platform::FileAudioSource::Open(SweepFile(), error);
  std::vector<uint8_t> half(kHalf);
  // Rounded down to whole halves so that the reads stay within the minute: 491803 samples / 4096
  // gives 120 halves, or 491520 samples.
  const auto halves = static_cast<int64_t>(kSeconds * kCardRateHz) / static_cast<int64_t>(kHalf);
  for (auto _ : state) {
    // Positions count from zero again in each iteration, so the source is started anew at 0 before
    // the reads.
    source->Start(kCardRateHz, 0);
    for (int64_t index = 0; index < halves; ++index) source->Read(index * static_cast<int64_t>(kHalf), half);
    benchmark::DoNotOptimize(half.data());
  }
  // The items are samples at the card's rate, not the file's.
  state.SetItemsProcessed(state.iterations() * halves * static_cast<int64_t>(kHalf));
}
BENCHMARK(BM_FileAudioSourceMinute)->Unit(benchmark::kMillisecond);

void BM_RateConverterMinute(benchmark::State& state) {
  const std::vector<float> samples = SweepSamples();
  std::vector<float> out;
  // The output is about 491800 samples and the room is for 960000. As clear() keeps the capacity,
  // the vector need not grow inside the timed loop.
  out.reserve(samples.size() * 2);
  for (auto _ : state) {
    // A new converter for each iteration, so nothing carries over from the end of the previous
    // sweep; making it is part of the time.
    platform::RateConverter converter(kFileRateHz, kCardRateHz);
    out.clear();
    for (size_t at = 0; at < samples.size(); at += platform::FileAudioSource::kBlockFrames) {
      // The last block may be shorter than the rest, and the span must not run past the samples.
      const size_t block = std::min<size_t>(platform::FileAudioSource::kBlockFrames, samples.size() - at);
      converter.Convert(std::span<const float>(samples.data() + at, block), out);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(out.size()));
}
BENCHMARK(BM_RateConverterMinute)->Unit(benchmark::kMillisecond);

void BM_PeerSoxrLowQualityMinute(benchmark::State& state) {
  const std::vector<float> samples = SweepSamples();
  std::vector<float> out(samples.size() * 2);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_LQ, 0);
  size_t made_total = 0;
  for (auto _ : state) {
    // Made and deleted within the iteration, as the converter above is. With no I/O specification
    // soxr takes and gives 32-bit floats, which matches both vectors.
    soxr_t converter = soxr_create(kFileRateHz, kCardRateHz, 1, nullptr, nullptr, &quality, nullptr);
    made_total = 0;
    for (size_t at = 0; at < samples.size(); at += platform::FileAudioSource::kBlockFrames) {
      const size_t block = std::min<size_t>(platform::FileAudioSource::kBlockFrames, samples.size() - at);
      size_t used = 0;
      size_t made = 0;
      // Each block's output goes behind what was already made, and the limit passed is the room
      // still left in the buffer.
      soxr_process(converter, samples.data() + at, block, &used, out.data() + made_total,
                   out.size() - made_total, &made);
      made_total += made;
    }
    soxr_delete(converter);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(made_total));
}
BENCHMARK(BM_PeerSoxrLowQualityMinute)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
