#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talven::host::wire {

// The tags of the sound server's values: each value on the wire is its tag byte and then its body,
// numbers big-endian.
enum class Tag : uint8_t {
  kString = 't',          // bytes up to and with a terminating zero
  kNullString = 'N',      // no body
  kU32 = 'L',             // 4 bytes
  kU8 = 'B',              // 1 byte
  kU64 = 'R',             // 8 bytes
  kS64 = 'r',             // 8 bytes
  kSampleSpec = 'a',      // format byte, channel count byte, rate as 4 bytes
  kArbitrary = 'x',       // a 4-byte length and that many bytes
  kTrue = '1',            // no body
  kFalse = '0',           // no body
  kTimeval = 'T',         // seconds and microseconds, 4 bytes each
  kUsec = 'U',            // 8 bytes
  kChannelMap = 'm',      // a count byte and a position byte for each channel
  kChannelVolumes = 'v',  // a count byte and 4 bytes for each channel
  kPropertyList = 'P',    // (string key, u32 length, arbitrary value) entries up to a null string
  kVolume = 'V',          // 4 bytes
  kFormatInfo = 'f',      // a u8 encoding and a property list, each tagged
};

// A property list entry as the server keeps them: a key and a text value (sent with its zero).
using Property = std::pair<std::string_view, std::string_view>;

// Builds a command's values in order.
class TaggedWriter {
 public:
  void PutU32(uint32_t value);
  void PutString(std::string_view text);
  void PutNullString();
  void PutBool(bool value);
  void PutArbitrary(std::span<const uint8_t> bytes);
  void PutSampleSpec(uint8_t format, uint8_t channels, uint32_t rate_hz);
  void PutChannelMap(std::span<const uint8_t> positions);
  void PutPropertyList(std::span<const Property> properties);

  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  void PutTag(Tag tag) { bytes_.push_back(static_cast<uint8_t>(tag)); }
  void PutRawU32(uint32_t value);

  std::vector<uint8_t> bytes_;
};

// Reads a message's values in order. A value that is not there, or not of the kind asked for, fails
// the reader for good: every later call fails too, so a caller may check once at the end.
class TaggedReader {
 public:
  explicit TaggedReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  bool GetU32(uint32_t& value);
  // A null string reads as no value.
  bool GetString(std::optional<std::string>& text);
  bool GetBool(bool& value);
  bool GetArbitrary(std::span<const uint8_t>& bytes);
  // Steps over the next value whatever its kind, so that fields this program has no use for need no
  // reading of their own.
  bool Skip();
  bool Skip(size_t count);

  bool Failed() const { return failed_; }
  bool AtEnd() const { return !failed_ && at_ == bytes_.size(); }
  size_t RemainingBytes() const { return failed_ ? 0 : bytes_.size() - at_; }

 private:
  bool Fail();
  bool Expect(Tag tag);
  bool Take(size_t count, std::span<const uint8_t>& taken);
  bool TakeRawU8(uint8_t& value);
  bool TakeRawU32(uint32_t& value);
  bool SkipString();
  bool SkipPropertyList();

  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
  bool failed_ = false;
};

}  // namespace talven::host::wire
