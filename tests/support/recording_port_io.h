#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/devices/port_io.h"

namespace talven::platform {

// One port access as the program made it.
struct PortAccess {
  enum class Kind { kIn, kOut };
  Kind kind;
  uint16_t port;
  uint8_t value;  // the value written, or the value the read returned

  friend bool operator==(const PortAccess&, const PortAccess&) = default;
};

std::string ToString(const PortAccess& access);  // "in 22E -> 80" / "out 226 <- 01"

// Records every access. Reads are answered from a script per port (queued answers first, then the
// port's standing answer), or, when a port has no script, by the forwarded-to bus, or 0xFF.
class RecordingPortIo final : public PortIo {
 public:
  RecordingPortIo() = default;
  explicit RecordingPortIo(PortIo& forward_to) : forward_to_(&forward_to) {}

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;

  void QueueAnswers(uint16_t port, const std::vector<uint8_t>& values);
  void SetStandingAnswer(uint16_t port, uint8_t value) { standing_[port] = value; }

  const std::vector<PortAccess>& Accesses() const { return accesses_; }
  void ClearAccesses() { accesses_.clear(); }
  // Accesses restricted to the given ports, for sequences that interleave with unrelated polling.
  std::vector<PortAccess> AccessesTo(const std::vector<uint16_t>& ports) const;

 private:
  PortIo* forward_to_ = nullptr;
  std::map<uint16_t, std::deque<uint8_t>> queued_;
  std::map<uint16_t, uint8_t> standing_;
  std::vector<PortAccess> accesses_;
};

}  // namespace talven::platform
