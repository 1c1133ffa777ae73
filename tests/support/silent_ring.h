#pragma once
#include <array>
#include <cstdint>

#include "analysis/half_ring_source.h"

namespace talven::testing {

// A capture ring that holds nothing but zeros, for tests that draw without any sound.
class SilentRing final : public analysis::HalfRingSource {
 public:
  const uint8_t* CaptureRing() const override { return ring_.data(); }
  uint16_t ReadyHalfOffset() const override { return 0; }

 private:
  std::array<uint8_t, 8192> ring_{};
};

}  // namespace talven::testing
