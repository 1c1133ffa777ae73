/*
 * Encodes and decodes the tagged values inside a message's payload. The writer appends to one byte
 * vector, so the order of the Put calls is the order on the wire. The reader moves a single cursor
 * over bytes it does not own, which must outlive it and the spans it hands out. Its checks share
 * one failure flag that is never cleared, so reads can be chained and checked at the end.
 */
#include "host/pulse_wire/tagged_values.h"

#include <algorithm>

namespace talven::host::wire {

void TaggedWriter::PutRawU32(uint32_t value) {
  // Highest byte first: 13 goes out as 00 00 00 0D.
  for (int shift = 24; shift >= 0; shift -= 8) bytes_.push_back(static_cast<uint8_t>(value >> shift));
}

void TaggedWriter::PutU32(uint32_t value) {
  PutTag(Tag::kU32);
  PutRawU32(value);
}

void TaggedWriter::PutString(std::string_view text) {
  PutTag(Tag::kString);
  bytes_.insert(bytes_.end(), text.begin(), text.end());
  // The zero is the only end mark, so a text with a zero inside would read back cut short there.
  bytes_.push_back(0);
}

void TaggedWriter::PutNullString() { PutTag(Tag::kNullString); }

// The tag itself is the value; no body follows.
void TaggedWriter::PutBool(bool value) { PutTag(value ? Tag::kTrue : Tag::kFalse); }

void TaggedWriter::PutArbitrary(std::span<const uint8_t> bytes) {
  PutTag(Tag::kArbitrary);
  PutRawU32(static_cast<uint32_t>(bytes.size()));
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

void TaggedWriter::PutSampleSpec(uint8_t format, uint8_t channels, uint32_t rate_hz) {
  PutTag(Tag::kSampleSpec);
  bytes_.push_back(format);
  bytes_.push_back(channels);
  PutRawU32(rate_hz);
}

void TaggedWriter::PutChannelMap(std::span<const uint8_t> positions) {
  PutTag(Tag::kChannelMap);
  // The count is a single byte, so a map can hold at most 255 positions.
  bytes_.push_back(static_cast<uint8_t>(positions.size()));
  bytes_.insert(bytes_.end(), positions.begin(), positions.end());
}

void TaggedWriter::PutPropertyList(std::span<const Property> properties) {
  PutTag(Tag::kPropertyList);
  for (const auto& [key, value] : properties) {
    PutString(key);
    // A text value goes with its terminating zero, as the server's own clients send them.
    std::vector<uint8_t> with_zero(value.begin(), value.end());
    with_zero.push_back(0);
    // The length goes out twice, here and inside the arbitrary value, and both count the zero:
    // "talgrab" gives 8 in each.
    PutU32(static_cast<uint32_t>(with_zero.size()));
    PutArbitrary(with_zero);
  }
  PutNullString();
}

// Returns false so that a caller can mark the failure and leave in one statement. The cursor stays
// where it was.
bool TaggedReader::Fail() {
  failed_ = true;
  return false;
}

bool TaggedReader::Take(size_t count, std::span<const uint8_t>& taken) {
  // The cursor never passes the end, so this subtraction cannot wrap, whereas adding a huge count
  // from the wire to the cursor could.
  if (failed_ || bytes_.size() - at_ < count) return Fail();
  taken = bytes_.subspan(at_, count);
  at_ += count;
  return true;
}

bool TaggedReader::TakeRawU8(uint8_t& value) {
  std::span<const uint8_t> taken;
  if (!Take(1, taken)) return false;
  value = taken[0];
  return true;
}

bool TaggedReader::TakeRawU32(uint32_t& value) {
  std::span<const uint8_t> taken;
  if (!Take(4, taken)) return false;
  value = static_cast<uint32_t>(taken[0]) << 24 | static_cast<uint32_t>(taken[1]) << 16 |
          static_cast<uint32_t>(taken[2]) << 8 | static_cast<uint32_t>(taken[3]);
  return true;
}

bool TaggedReader::Expect(Tag tag) {
  // A wrong tag fails the reader too, so one kind cannot be tried after another; GetString and
  // GetBool look at the tag themselves for that reason.
  if (failed_ || at_ >= bytes_.size() || bytes_[at_] != static_cast<uint8_t>(tag)) return Fail();
  ++at_;
  return true;
}

bool TaggedReader::GetU32(uint32_t& value) { return Expect(Tag::kU32) && TakeRawU32(value); }

bool TaggedReader::GetString(std::optional<std::string>& text) {
  if (failed_ || at_ >= bytes_.size()) return Fail();
  if (bytes_[at_] == static_cast<uint8_t>(Tag::kNullString)) {
    ++at_;
    text.reset();
    return true;
  }
  const size_t start = at_ + 1;
  if (!SkipString()) return false;
  // The cursor is now past the zero. For 't' 'a' 'b' 0 read from 0, start is 1 and the cursor 4,
  // which leaves 4 - 1 - 1 = 2 characters.
  text.emplace(reinterpret_cast<const char*>(bytes_.data() + start), at_ - 1 - start);
  return true;
}

bool TaggedReader::GetBool(bool& value) {
  if (failed_ || at_ >= bytes_.size()) return Fail();
  const uint8_t tag = bytes_[at_];
  if (tag != static_cast<uint8_t>(Tag::kTrue) && tag != static_cast<uint8_t>(Tag::kFalse)) return Fail();
  value = tag == static_cast<uint8_t>(Tag::kTrue);
  ++at_;
  return true;
}

bool TaggedReader::GetArbitrary(std::span<const uint8_t>& bytes) {
  uint32_t length = 0;
  // The span points into the reader's own bytes, with no copy; a length beyond what is left fails
  // in Take.
  return Expect(Tag::kArbitrary) && TakeRawU32(length) && Take(length, bytes);
}

// A tagged string: its tag, then the bytes up to and with the first zero.
bool TaggedReader::SkipString() {
  if (!Expect(Tag::kString)) return false;
  const auto rest = bytes_.subspan(at_);
  const auto zero = std::find(rest.begin(), rest.end(), uint8_t{0});
  if (zero == rest.end()) return Fail();
  at_ += static_cast<size_t>(zero - rest.begin()) + 1;
  return true;
}

bool TaggedReader::SkipPropertyList() {
  if (!Expect(Tag::kPropertyList)) return false;
  for (;;) {
    if (failed_ || at_ >= bytes_.size()) return Fail();
    // A null string where a key would stand ends the list, so an empty list is just its tag and
    // this one.
    if (bytes_[at_] == static_cast<uint8_t>(Tag::kNullString)) {
      ++at_;
      return true;
    }
    uint32_t length = 0;
    std::span<const uint8_t> value;
    if (!SkipString() || !GetU32(length) || !GetArbitrary(value)) return false;
    // The two lengths of an entry must agree, or the list is malformed.
    if (value.size() != length) return Fail();
  }
}

bool TaggedReader::Skip() {
  if (failed_ || at_ >= bytes_.size()) return Fail();
  std::span<const uint8_t> body;
  uint8_t count = 0;
  uint32_t length = 0;
  switch (static_cast<Tag>(bytes_[at_])) {
    case Tag::kString:
      return SkipString();
    case Tag::kPropertyList:
      return SkipPropertyList();
    case Tag::kFormatInfo:
      ++at_;
      // The encoding carries its own tag, unlike the bare count bytes below, so that tag is
      // checked before its byte is taken.
      return Expect(Tag::kU8) && Take(1, body) && SkipPropertyList();
    case Tag::kNullString:
    case Tag::kTrue:
    case Tag::kFalse:
      ++at_;
      return true;
    case Tag::kU8:
      ++at_;
      return Take(1, body);
    case Tag::kU32:
    case Tag::kVolume:
      ++at_;
      return Take(4, body);
    case Tag::kSampleSpec:
      ++at_;
      return Take(6, body);
    case Tag::kU64:
    case Tag::kS64:
    case Tag::kUsec:
    case Tag::kTimeval:
      ++at_;
      return Take(8, body);
    case Tag::kArbitrary:
      ++at_;
      return TakeRawU32(length) && Take(length, body);
    case Tag::kChannelMap:
      ++at_;
      return TakeRawU8(count) && Take(count, body);
    case Tag::kChannelVolumes:
      ++at_;
      // Two channels take 2 * 4 = 8 bytes after the count.
      return TakeRawU8(count) && Take(size_t{count} * 4, body);
  }
  return Fail();  // a tag this protocol does not have
}

bool TaggedReader::Skip(size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (!Skip()) return false;
  }
  return true;
}

}  // namespace talven::host::wire
