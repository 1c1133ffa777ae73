#pragma once
#include <cstdint>

namespace talven::analysis {

// The capture ring as the analysis sees it: the 8192-byte ring and which half was completed last.
// Implemented by the capture subsystem; the frame conversion only reads through it.
class HalfRingSource {
 public:
  virtual ~HalfRingSource() = default;

  // The first of the ring's 8192 unsigned 8-bit samples, two halves of 4096.
  virtual const uint8_t* CaptureRing() const = 0;
  // 0 or 4096: the start of the half completed last.
  virtual uint16_t ReadyHalfOffset() const = 0;
};

}  // namespace talven::analysis
