#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_input_option.h"
#include "host/pulse_wire/wire_capture.h"

namespace talven::talgrab {

// Samples with the UTC time of the first one.
struct TimedBlock {
  std::vector<float> samples;
  double first_utc_us = 0.0;
};

// A live input for the station: opened, read as blocks placed in time, and opened again when lost.
class LiveInput {
 public:
  virtual ~LiveInput() = default;
  virtual double RateHz() const = 0;
  // False, with the reason in `why`, while the input is not there.
  virtual bool Open(std::string& why) = 0;
  virtual void Close() = 0;
  virtual bool Lost() const = 0;
  // Appends the blocks that came since the last call.
  virtual void Take(std::vector<TimedBlock>& blocks) = 0;
};

// The rate the sound server is asked for: the common device rate, so that it converts nothing.
inline constexpr double kCaptureRateHz = 48000.0;
// tone:HZ and demo are made at this rate.
inline constexpr double kGeneratorRateHz = 12000.0;

// The input --input names (not a file): the sound server's default source or a named one, a tone or
// the demo signal.
std::unique_ptr<LiveInput> MakeLiveInput(const platform::AudioInputSpec& spec);

// Places the packets of a capture in time: the first packet's arrival (less its length) anchors the
// stream, and each later packet follows on by its count of samples, so the time is the device's own.
// A packet that comes much later than the count says (the server stalled, samples were dropped) or a
// hole in the stream starts a new anchor: a gap at its true time.
class PacketTimeline {
 public:
  static constexpr double kLateUs = 500'000.0;
  static constexpr double kEarlyUs = 250'000.0;

  explicit PacketTimeline(double rate_hz) : rate_hz_(rate_hz) {}
  // The UTC time of the packet's first sample; arrival_utc_us is when its last one came in.
  double Place(size_t samples, double arrival_utc_us);
  void Skip(int64_t missed_samples) { count_ += missed_samples; }
  void Reset() { anchored_ = false; }

 private:
  double rate_hz_;
  bool anchored_ = false;
  double anchor_us_ = 0.0;
  int64_t count_ = 0;
};

}  // namespace talven::talgrab
