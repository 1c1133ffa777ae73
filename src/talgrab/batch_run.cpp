/*
 * Reads a recording block by block into the period assembly, whose callback publishes each grid it
 * hands on, with the publisher polled between blocks.
 */
#include "talgrab/batch_run.h"

#include "grabber/file_writer.h"
#include "station/period_assembly.h"
#include "talgrab/period_publisher.h"

namespace talven::talgrab {

namespace {
constexpr size_t kBlockSamples = 1 << 16;
}  // namespace

bool RunBatch(const TalgrabSettings& settings, const station::AnalysisPlan& plan, RecordingReader& recording,
              std::ostream& errors) {
  grabber::AtomicFileWriter writer;
  PeriodPublisher publisher(settings, plan, writer, errors);
  station::PeriodAssembly assembly(
      plan, settings.files.every_minutes,
      [&publisher](const station::PeriodGrid& grid) { publisher.Publish(grid); });
  // The settings must hold a start time here.
  auto first_sample_us = static_cast<double>(*settings.start_utc_us);
  int64_t samples_read = 0;
  for (;;) {
    const std::vector<float>& block = recording.Read(kBlockSamples);
    if (block.empty()) break;
    // Timed from the total count, so rounding does not add up: at 48000 Hz, 65536 samples read put
    // the next block 1365333 us in.
    assembly.Feed(block, first_sample_us + static_cast<double>(samples_read) * 1e6 / plan.input_rate_hz);
    samples_read += static_cast<int64_t>(block.size());
    publisher.Poll();
  }
  // The assembly goes first, as finishing it can still publish a period.
  assembly.Finish();
  publisher.Finish();
  return true;
}

}  // namespace talven::talgrab
