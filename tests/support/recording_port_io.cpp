/*
 * Logs port traffic in the order it happens and answers reads from a script or from another bus.
 * Reads and writes share one log, so a test can check how they interleave.
 */
#include "support/recording_port_io.h"

#include <algorithm>
#include <cstdio>

namespace talven::platform {

std::string ToString(const PortAccess& access) {
  char text[32];
  if (access.kind == PortAccess::Kind::kIn) {
    std::snprintf(text, sizeof text, "in %03X -> %02X", unsigned{access.port}, unsigned{access.value});
  } else {
    std::snprintf(text, sizeof text, "out %03X <- %02X", unsigned{access.port}, unsigned{access.value});
  }
  return text;
}

uint8_t RecordingPortIo::In(uint16_t port) {
  uint8_t value = 0xFF;
  // A used-up queue stays in the map, so it must also be checked for being empty. With 1 and 2
  // queued and a standing answer of 3, reads give 1, 2, 3, 3.
  if (auto queued = queued_.find(port); queued != queued_.end() && !queued->second.empty()) {
    value = queued->second.front();
    queued->second.pop_front();
  } else if (auto standing = standing_.find(port); standing != standing_.end()) {
    value = standing->second;
  } else if (forward_to_ != nullptr) {
    value = forward_to_->In(port);
  }
  // Logged last, since the value is not known until a source has answered.
  accesses_.push_back({PortAccess::Kind::kIn, port, value});
  return value;
}

void RecordingPortIo::Out(uint16_t port, uint8_t value) {
  accesses_.push_back({PortAccess::Kind::kOut, port, value});
  // Scripts affect reads alone; a write reaches the other bus even on a scripted port.
  if (forward_to_ != nullptr) forward_to_->Out(port, value);
}

void RecordingPortIo::QueueAnswers(uint16_t port, const std::vector<uint8_t>& values) {
  auto& queue = queued_[port];
  queue.insert(queue.end(), values.begin(), values.end());
}

std::vector<PortAccess> RecordingPortIo::AccessesTo(const std::vector<uint16_t>& ports) const {
  std::vector<PortAccess> selected;
  for (const PortAccess& access : accesses_) {
    // The result keeps the order of the accesses, not that of the ports given.
    if (std::find(ports.begin(), ports.end(), access.port) != ports.end()) selected.push_back(access);
  }
  return selected;
}

}  // namespace talven::platform
