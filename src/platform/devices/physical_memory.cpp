/*
 * Maps program buffers into a physical address space and carries writes and reads through to them
 * by finding the regions an address falls in. Map picks an address and returns a handle whose
 * constructor adds the region; releasing the handle removes it by its start address. Regions hold
 * spans, not copies, so a buffer has to outlive its mapping.
 */
#include "platform/devices/physical_memory.h"

#include <algorithm>
#include <utility>

namespace talven::platform {

namespace {
constexpr uint32_t kParagraph = 16;
}

MemoryMapping::MemoryMapping(PhysicalMemory& memory, std::span<uint8_t> buffer, uint32_t address)
    : memory_(&memory), address_(address) {
  memory.Add(buffer, address);
}

MemoryMapping::MemoryMapping(MemoryMapping&& other) noexcept
    : memory_(std::exchange(other.memory_, nullptr)), address_(other.address_) {}

MemoryMapping& MemoryMapping::operator=(MemoryMapping&& other) noexcept {
  if (this != &other) {
    Release();
    memory_ = std::exchange(other.memory_, nullptr);
    address_ = other.address_;
  }
  return *this;
}

void MemoryMapping::Release() {
  if (memory_ != nullptr) memory_->Remove(address_);
  memory_ = nullptr;
}

MemoryMapping PhysicalMemory::Map(std::span<uint8_t> buffer) {
  const uint32_t address = next_address_;
  const auto size = static_cast<uint32_t>(buffer.size());
  // Rounds the end up to a 16-byte boundary: 100 bytes at 0x2F000 end at 0x2F064, so the next
  // buffer goes to 0x2F070.
  next_address_ = (address + size + kParagraph - 1) / kParagraph * kParagraph;
  return MemoryMapping(*this, buffer, address);
}

void PhysicalMemory::Add(std::span<uint8_t> buffer, uint32_t address) {
  regions_.push_back({address, buffer});
}

void PhysicalMemory::Remove(uint32_t address) {
  std::erase_if(regions_, [address](const Region& region) { return region.address == address; });
}

void PhysicalMemory::Write(uint32_t address, std::span<const uint8_t> bytes) {
  const uint64_t first = address;
  const uint64_t end = first + bytes.size();
  for (const Region& region : regions_) {
    const uint64_t region_end = uint64_t{region.address} + region.buffer.size();
    // Clips the write to this region, so one that spans several mappings is split among them; the
    // 64-bit ends keep the sums from wrapping at the top of the 32-bit range.
    const uint64_t from = std::max<uint64_t>(first, region.address);
    const uint64_t to = std::min(end, region_end);
    if (from >= to) continue;
    std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(from - first),
              bytes.begin() + static_cast<std::ptrdiff_t>(to - first),
              region.buffer.begin() + static_cast<std::ptrdiff_t>(from - region.address));
  }
}

uint8_t PhysicalMemory::Read(uint32_t address) const {
  for (const Region& region : regions_) {
    if (address >= region.address && address - region.address < region.buffer.size()) {
      return region.buffer[address - region.address];
    }
  }
  return 0xFF;
}

}  // namespace talven::platform
