#pragma once
#include <cstdint>
#include <optional>
#include <span>

namespace talven::platform {

// Counters of what went wrong in the input, for diagnostics; none of it stops the capture.
struct AudioSourceStats {
  int64_t underrun_samples = 0;  // due but not yet delivered: written as silence
  int64_t overrun_samples = 0;   // delivered but dropped because the reader fell too far behind
};

// The signal at the sound card's input: unsigned 8-bit mono at the card's sample rate. Positions
// count samples from Start(). Every call comes from the program's thread.
class AudioSource {
 public:
  static constexpr uint8_t kSilence = 0x80;

  virtual ~AudioSource() = default;
  // Begins (or restarts) the stream: sample 0 is the first one after now_us.
  virtual void Start(double rate_hz, int64_t now_us) = 0;
  virtual void Stop() = 0;
  // How many samples may be taken by now_us; never decreases while the stream runs.
  virtual int64_t DuePosition(int64_t now_us) = 0;
  // When DuePosition reaches `position` (an estimate for a live device).
  virtual std::optional<int64_t> DueTimeMicros(int64_t position) = 0;
  // Samples [position, position + out.size()); positions never go back, but may skip forward.
  virtual void Read(int64_t position, std::span<uint8_t> out) = 0;
  virtual AudioSourceStats Stats() const { return {}; }
};

// The part shared by sources that make their samples on demand: the sample clock is the time base
// itself, so a virtual clock runs them as fast as the program lets time pass.
class TimedAudioSource : public AudioSource {
 public:
  void Start(double rate_hz, int64_t now_us) override {
    rate_hz_ = rate_hz;
    start_us_ = now_us;
    running_ = true;
  }
  void Stop() override { running_ = false; }
  int64_t DuePosition(int64_t now_us) override;
  std::optional<int64_t> DueTimeMicros(int64_t position) override;

 protected:
  double RateHz() const { return rate_hz_; }

 private:
  double rate_hz_ = 0.0;
  int64_t start_us_ = 0;
  bool running_ = false;
};

}  // namespace talven::platform
