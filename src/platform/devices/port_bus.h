#pragma once
#include <cstdint>
#include <vector>

#include "platform/devices/port_io.h"

namespace talven::platform {

// A device that answers on a range of I/O ports.
class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual uint8_t PortIn(uint16_t port) = 0;
  virtual void PortOut(uint16_t port, uint8_t value) = 0;
};

class PortBus;

// Keeps a device on a port range for as long as it lives; moving it moves the registration.
class PortRegistration {
 public:
  PortRegistration() = default;
  PortRegistration(PortBus& bus, uint16_t first_port, uint16_t port_count, PortDevice& device);
  PortRegistration(PortRegistration&& other) noexcept;
  PortRegistration& operator=(PortRegistration&& other) noexcept;
  PortRegistration(const PortRegistration&) = delete;
  PortRegistration& operator=(const PortRegistration&) = delete;
  ~PortRegistration() { Release(); }

  void Release();

 private:
  PortBus* bus_ = nullptr;
  int id_ = 0;
};

// The I/O port space: every access goes to the device registered on that port. Like the ISA bus,
// an unclaimed port reads 0xFF and ignores writes.
class PortBus final : public PortIo {
 public:
  static constexpr uint8_t kUnmappedRead = 0xFF;

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;

  // The later registration wins where ranges overlap.
  [[nodiscard]] PortRegistration Register(uint16_t first_port, uint16_t port_count, PortDevice& device) {
    return PortRegistration(*this, first_port, port_count, device);
  }

 private:
  friend class PortRegistration;
  struct Range {
    int id;
    uint16_t first_port;
    uint16_t port_count;
    PortDevice* device;
  };
  int Add(uint16_t first_port, uint16_t port_count, PortDevice& device);
  void Remove(int id);
  PortDevice* Find(uint16_t port);

  std::vector<Range> ranges_;
  int next_id_ = 1;
};

}  // namespace talven::platform
