#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace talven::platform {

// Converts a mono stream from one sample rate to another with a polyphase windowed-sinc filter, built
// for what the card's input feeds: a waterfall of 250..1550 Hz, a VU meter of the sample extremes, all
// at about 8.2 kHz. It keeps the waveform flat to 0.33 of the lower rate (2.7 kHz at 8 kHz) and lets no
// alias or image reach 0..(lower rate - 1550 Hz) above -90 dB: those are the only ones that could fold
// into the display band. Between, the response rolls off across the lower rate's Nyquist frequency;
// what it lets through folds to above the display band. Asking no more than that keeps the filter
// short (12 taps at the input rate when converting up), which makes an hour of 8 kHz sound a fraction
// of a second of work.
// Output sample j stands for input time j * input_rate / output_rate exactly (no delay); silence is
// taken before the first input and after the last.
class RateConverter {
 public:
  RateConverter(double input_rate_hz, double output_rate_hz);

  // Takes the next input samples; appends every output whose filter they complete.
  void Convert(std::span<const float> input, std::vector<float>& output);
  // The input has ended: appends the outputs that stand for times before its end.
  void Finish(std::vector<float>& output);

 private:
  static constexpr int kPhaseBits = 8;  // 256 filter phases, linearly interpolated between
  static constexpr int kFractionBits = 32;
  // Where the rates' ratio is a fraction with a denominator up to this (8000 Hz or 48000 Hz to the
  // card's 1e6/122 Hz: 122/125 and 732/125), the outputs fall on that many phases only, each with a
  // row of its own: exact, and cheaper than interpolating between rows.
  static constexpr uint64_t kMaxExactPhases = 1024;

  void BuildTable(int phases, bool interpolated, double cutoff);
  void Produce(std::vector<float>& output, uint64_t end_time);
  uint64_t OutputsBefore(uint64_t end_time) const;

  int taps_;
  uint64_t step_;  // input samples per output sample, with kFractionBits of fraction
  // Per phase: the taps' coefficients, then their differences to the next phase's.
  std::vector<float> table_;
  // Input from the first sample the next output needs on; next_time_ counts from its start.
  std::vector<float> pending_;
  uint64_t next_time_;
  // With exact phases: the ratio is step_numerator_ / exact_phases_, and the next output lies
  // next_residue_ / exact_phases_ of an input sample after the whole part of next_time_.
  uint64_t exact_phases_ = 0;
  uint64_t step_numerator_ = 0;
  uint64_t next_residue_ = 0;
  bool finished_ = false;
};

}  // namespace talven::platform
