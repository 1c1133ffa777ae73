/*
 * Routes port reads and writes to devices through a list of port ranges that registration handles
 * add to and take from. A handle keeps the bus and the id of its range, and its release removes
 * just that range, so an older device on the same ports answers again. The bus stores plain device
 * pointers, so a device must outlive its registration.
 */
#include "platform/devices/port_bus.h"

#include <algorithm>
#include <utility>

namespace talven::platform {

PortRegistration::PortRegistration(PortBus& bus, uint16_t first_port, uint16_t port_count, PortDevice& device)
    : bus_(&bus), id_(bus.Add(first_port, port_count, device)) {}

PortRegistration::PortRegistration(PortRegistration&& other) noexcept
    : bus_(std::exchange(other.bus_, nullptr)), id_(other.id_) {}

PortRegistration& PortRegistration::operator=(PortRegistration&& other) noexcept {
  if (this != &other) {
    Release();
    bus_ = std::exchange(other.bus_, nullptr);
    id_ = other.id_;
  }
  return *this;
}

void PortRegistration::Release() {
  if (bus_ != nullptr) bus_->Remove(id_);
  bus_ = nullptr;
}

int PortBus::Add(uint16_t first_port, uint16_t port_count, PortDevice& device) {
  const int id = next_id_++;
  ranges_.push_back({id, first_port, port_count, &device});
  return id;
}

void PortBus::Remove(int id) {
  std::erase_if(ranges_, [id](const Range& range) { return range.id == id; });
}

PortDevice* PortBus::Find(uint16_t port) {
  // Searched newest first, so a later registration shadows an older one on the same ports.
  for (auto range = ranges_.rbegin(); range != ranges_.rend(); ++range) {
    // The end is exclusive: a first port of 0x00 with 0x10 ports takes in 0x0F but not 0x10.
    if (port >= range->first_port && port - range->first_port < range->port_count) return range->device;
  }
  return nullptr;
}

uint8_t PortBus::In(uint16_t port) {
  PortDevice* device = Find(port);
  return device != nullptr ? device->PortIn(port) : kUnmappedRead;
}

void PortBus::Out(uint16_t port, uint8_t value) {
  if (PortDevice* device = Find(port)) device->PortOut(port, value);
}

}  // namespace talven::platform
