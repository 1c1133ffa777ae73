#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace talven::platform {

class PhysicalMemory;

// Keeps a buffer mapped for as long as it lives.
class MemoryMapping {
 public:
  MemoryMapping() = default;
  MemoryMapping(PhysicalMemory& memory, std::span<uint8_t> buffer, uint32_t address);
  MemoryMapping(MemoryMapping&& other) noexcept;
  MemoryMapping& operator=(MemoryMapping&& other) noexcept;
  MemoryMapping(const MemoryMapping&) = delete;
  MemoryMapping& operator=(const MemoryMapping&) = delete;
  ~MemoryMapping() { Release(); }

  uint32_t Address() const { return address_; }
  void Release();

 private:
  PhysicalMemory* memory_ = nullptr;
  uint32_t address_ = 0;
};

// The 20-bit physical address space as DMA sees it: program buffers are mapped at addresses of their
// own, and a DMA transfer writes through here into whichever buffer holds the address. Writes to
// addresses that no buffer holds go nowhere, as on a bus without memory there.
class PhysicalMemory {
 public:
  static constexpr uint32_t kAddressLimit = 1u << 20;
  static constexpr uint32_t kPageSize = 1u << 16;  // what the DMA controller's address counter spans
  // The first buffer is placed 4096 bytes below a 64 KiB boundary, where an 8192-byte ring at its start
  // would cross the page: the capture's placement rule has to move the ring.
  static constexpr uint32_t kDefaultFirstAddress = 0x2F000;

  PhysicalMemory() = default;
  explicit PhysicalMemory(uint32_t first_address) : next_address_(first_address) {}

  // Maps a buffer at the next free address (16-byte aligned, like a segment).
  [[nodiscard]] MemoryMapping Map(std::span<uint8_t> buffer);
  // Maps a buffer at a chosen address.
  [[nodiscard]] MemoryMapping MapAt(std::span<uint8_t> buffer, uint32_t address) {
    return MemoryMapping(*this, buffer, address);
  }

  // Writes bytes at an address; the part outside every mapping is dropped.
  void Write(uint32_t address, std::span<const uint8_t> bytes);
  // Reads one byte (0xFF where nothing is mapped).
  uint8_t Read(uint32_t address) const;

 private:
  friend class MemoryMapping;
  struct Region {
    uint32_t address;
    std::span<uint8_t> buffer;
  };
  void Add(std::span<uint8_t> buffer, uint32_t address);
  void Remove(uint32_t address);

  std::vector<Region> regions_;
  uint32_t next_address_ = kDefaultFirstAddress;
};

}  // namespace talven::platform
