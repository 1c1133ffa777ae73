/*
 * Gives the live loop blocks of samples with UTC times, from a sound device or from a generator.
 * Both kinds sit behind one interface: Open sets the time reference, and each Take appends what
 * has come since the one before. The capture gets its times from PacketTimeline, which counts
 * samples from an anchor and sets a new one when arrivals stray too far from the count. The
 * generator works out from the wall clock how many samples are due and makes just those.
 */
#include "talgrab/live_inputs.h"

#include <chrono>
#include <cmath>
#include <numbers>
#include <random>

namespace talven::talgrab {

namespace {

double WallClockNowUs() {
  return static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count());
}

double SteadyNowUs() {
  return static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count());
}

// The sound server's source, read when the loop takes its samples.
class CaptureInput final : public LiveInput {
 public:
  explicit CaptureInput(std::string device_name) : device_name_(std::move(device_name)) {}
  ~CaptureInput() override { Close(); }

  double RateHz() const override { return kCaptureRateHz; }
  bool Open(std::string& why) override {
    // The UTC difference is taken anew below, so an anchor from an earlier opening no longer
    // holds; the next packet sets a fresh one.
    timeline_.Reset();
    // The device's arrivals are stamped on the steady clock; the difference to UTC is taken at each
    // opening, so a clock set meanwhile moves only what comes after.
    utc_minus_steady_us_ = WallClockNowUs() - SteadyNowUs();
    return capture_.Open(device_name_, kCaptureRateHz, why);
  }
  void Close() override { capture_.Close(); }
  bool Lost() const override { return capture_.Lost(); }
  void Take(std::vector<TimedBlock>& blocks) override {
    capture_.Read([&](std::span<const float> samples, int64_t missed, int64_t arrival_us) {
      // A hole only moves the count and the anchor stays, so the next packet lands after the gap:
      // 4800 missed samples at 48000 Hz push it 100000 us on.
      if (missed > 0) {
        timeline_.Skip(missed);
        return;
      }
      const double first_us =
          timeline_.Place(samples.size(), static_cast<double>(arrival_us) + utc_minus_steady_us_);
      blocks.push_back({std::vector<float>(samples.begin(), samples.end()), first_us});
    });
  }

 private:
  std::string device_name_;
  host::wire::WireCapture capture_;
  PacketTimeline timeline_{kCaptureRateHz};
  double utc_minus_steady_us_ = 0.0;
};

// tone:HZ and demo, made as time passes, on the program's thread.
class GeneratedInput final : public LiveInput {
 public:
  GeneratedInput(bool demo, double tone_hz) : demo_(demo), tone_hz_(tone_hz) {}

  double RateHz() const override { return kGeneratorRateHz; }
  bool Open(std::string& /*why*/) override {
    start_us_ = WallClockNowUs();
    made_ = 0;
    return true;
  }
  void Close() override {}
  bool Lost() const override { return false; }
  void Take(std::vector<TimedBlock>& blocks) override {
    // Counted from the opening rather than from the last call, so fractions of a sample are not
    // lost: 250000 us after the start, 3000 samples are due in all.
    const auto due = static_cast<int64_t>((WallClockNowUs() - start_us_) * kGeneratorRateHz / 1e6);
    // Also the case when the wall clock is set back: nothing is made until it passes the last
    // sample again.
    if (due <= made_) return;
    TimedBlock block;
    block.first_utc_us = start_us_ + static_cast<double>(made_) * 1e6 / kGeneratorRateHz;
    for (; made_ < due; ++made_)
      block.samples.push_back(Sample(static_cast<double>(made_) / kGeneratorRateHz));
    blocks.push_back(std::move(block));
  }

 private:
  float Sample(double t) {
    constexpr double kTwoPi = 2.0 * std::numbers::pi;
    const float noise = 0.02F * (2.0F * std::uniform_real_distribution<float>()(random_) - 1.0F);
    if (!demo_) return noise + 0.3F * static_cast<float>(std::sin(kTwoPi * tone_hz_ * t));
    // A steady carrier, one keyed slowly on and off, and one shifting 5 Hz every 5 s: what a band of
    // slow modes looks like.
    const double keyed = std::fmod(t, 20.0) < 10.0 ? 1.0 : 0.0;
    // The tone changes without a jump in phase: t is a multiple of 5 s at each change, and 5 Hz
    // over 5 s is 25 whole cycles.
    const double shift_hz = std::fmod(t, 10.0) < 5.0 ? 0.0 : 5.0;
    return noise + static_cast<float>(0.01 * std::sin(kTwoPi * 1050.0 * t) +
                                      0.02 * keyed * std::sin(kTwoPi * 1150.0 * t) +
                                      0.02 * std::sin(kTwoPi * (1250.0 + shift_hz) * t));
  }

  bool demo_;
  double tone_hz_;
  double start_us_ = 0.0;
  int64_t made_ = 0;
  // A fixed seed, so the noise sequence is the same in every run.
  std::mt19937 random_{1};
};

}  // namespace

// Gives the time from the anchor and the count, so jitter in arrivals does not reach the result.
// At 48000 Hz, 4800 samples arriving at 1000000 us anchor at 900000. The next 4800 are expected to
// end at 1100000; arriving at 1300000 they are 200000 late, within the limit, and still start at
// 1000000. Arriving at 1700000 they are 600000 late, and a new anchor puts them at 1600000.
double PacketTimeline::Place(size_t samples, double arrival_utc_us) {
  const double length_us = static_cast<double>(samples) * 1e6 / rate_hz_;
  const double expected_end_us = anchor_us_ + static_cast<double>(count_) * 1e6 / rate_hz_ + length_us;
  const double late_us = arrival_utc_us - expected_end_us;
  if (!anchored_ || late_us > kLateUs || late_us < -kEarlyUs) {
    anchored_ = true;
    anchor_us_ = arrival_utc_us - length_us;
    count_ = 0;
  }
  const double first_us = anchor_us_ + static_cast<double>(count_) * 1e6 / rate_hz_;
  // Advanced after the time is taken, so the count stands at the start of the next packet.
  count_ += static_cast<int64_t>(samples);
  return first_us;
}

std::unique_ptr<LiveInput> MakeLiveInput(const platform::AudioInputSpec& spec) {
  using Kind = platform::AudioInputSpec::Kind;
  if (spec.kind == Kind::kTone) return std::make_unique<GeneratedInput>(false, spec.tone_hz);
  if (spec.kind == Kind::kDemo) return std::make_unique<GeneratedInput>(true, 0.0);
  return std::make_unique<CaptureInput>(spec.name);
}

}  // namespace talven::talgrab
