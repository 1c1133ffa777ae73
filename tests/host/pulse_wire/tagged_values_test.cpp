/*
 * Checks the reader and writer of tagged values, where a tag byte goes before each value and tells
 * its kind and so its extent. A table of raw values tests that skipping ends exactly at the next
 * value and fails on a cut one. Then values go through the writer and back through the reader,
 * with the bytes themselves compared where the test has no getter to use. The reader moves forward
 * through one message, and a failed read spoils all that follow.
 */
#include "host/pulse_wire/tagged_values.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace talven::host::wire {
namespace {

using Bytes = std::vector<uint8_t>;

// One value of each kind the server sends, as it sends it.
struct SkipCase {
  // Also becomes the test's name, so it must differ from the other kinds even after its spaces are
  // replaced.
  const char* kind;
  Bytes value;
};

// Some kinds have a fixed size, others carry a count, a length or an end mark that the skip must
// follow. The channel volumes say 2 and so take two four-byte numbers after the count, 10 bytes in
// all; the property list runs on until an 'N' where the next key would be.
const SkipCase kEveryKind[] = {
    {"string", {'t', 'a', 'b', 0}},
    {"empty string", {'t', 0}},
    {"null string", {'N'}},
    {"u32", {'L', 0, 0, 1, 0}},
    {"u8", {'B', 7}},
    {"u64", {'R', 0, 0, 0, 0, 0, 0, 0, 9}},
    {"s64", {'r', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {"sample spec", {'a', 5, 2, 0, 0, 0xBB, 0x80}},
    {"arbitrary", {'x', 0, 0, 0, 3, 1, 2, 3}},
    {"true", {'1'}},
    {"false", {'0'}},
    {"timeval", {'T', 0, 0, 0, 1, 0, 0, 0, 2}},
    {"usec", {'U', 0, 0, 0, 0, 0, 0, 0x27, 0x10}},
    {"channel map", {'m', 2, 1, 2}},
    {"channel volumes", {'v', 2, 0, 1, 0, 0, 0, 1, 0, 0}},
    {"volume", {'V', 0, 1, 0, 0}},
    {"property list", {'P', 't', 'k', 0, 'L', 0, 0, 0, 2, 'x', 0, 0, 0, 2, 'v', 0, 'N'}},
    {"empty property list", {'P', 'N'}},
    {"format info", {'f', 'B', 1, 'P', 't', 'k', 0, 'L', 0, 0, 0, 1, 'x', 0, 0, 0, 1, 0, 'N'}},
};

class SkipEveryKind : public testing::TestWithParam<SkipCase> {};

// Skipping a value lands exactly on the next one; a value cut short anywhere fails instead of
// reading past the message.
TEST_P(SkipEveryKind, StepsOverTheWholeValueAndNoFurther) {
  Bytes message = GetParam().value;
  // A number put right behind the value shows where the skip stopped: one byte too few or too many
  // and the reader would not find the 'L' tag there.
  const Bytes sentinel = {'L', 0xCA, 0xFE, 0xBA, 0xBE};
  message.insert(message.end(), sentinel.begin(), sentinel.end());
  TaggedReader reader(message);
  uint32_t after = 0;
  ASSERT_TRUE(reader.Skip());
  ASSERT_TRUE(reader.GetU32(after));
  EXPECT_EQ(after, 0xCAFEBABEU);
  EXPECT_TRUE(reader.AtEnd());

  // Starts at 0, so an empty message must fail as well, and stops before the full size, where the
  // skip would rightly succeed.
  for (size_t cut = 0; cut < GetParam().value.size(); ++cut) {
    const Bytes part(GetParam().value.begin(), GetParam().value.begin() + static_cast<std::ptrdiff_t>(cut));
    TaggedReader short_reader(part);
    EXPECT_FALSE(short_reader.Skip()) << "cut after " << cut << " bytes";
  }
}

INSTANTIATE_TEST_SUITE_P(Wire, SkipEveryKind, testing::ValuesIn(kEveryKind),
                         [](const testing::TestParamInfo<SkipCase>& param_info) {
                           std::string name = param_info.param.kind;
                           // GoogleTest takes letters, digits and underscores in a parameter's
                           // name, so "sample spec" becomes "sample_spec".
                           for (char& c : name) c = c == ' ' ? '_' : c;
                           return name;
                         });

// Without knowing the kind there is no telling where the next value starts, so the reader gives up
// instead of guessing a length.
TEST(TaggedValues, AnUnknownTagCannotBeSkipped) {
  const Bytes message = {'?', 0, 0, 0, 0};
  TaggedReader reader(message);
  EXPECT_FALSE(reader.Skip());
  EXPECT_TRUE(reader.Failed());
}

TEST(TaggedValues, WhatIsWrittenReadsBack) {
  TaggedWriter writer;
  writer.PutU32(0xFFFFFFFF);
  writer.PutString("vsink.monitor");
  writer.PutNullString();
  writer.PutBool(true);
  writer.PutBool(false);
  const std::array<uint8_t, 3> blob = {0, 1, 2};
  writer.PutArbitrary(blob);
  writer.PutSampleSpec(5, 1, 48000);
  const std::array<uint8_t, 1> mono = {0};
  writer.PutChannelMap(mono);
  const std::array<Property, 1> properties = {Property{"application.name", "talgrab"}};
  writer.PutPropertyList(properties);

  TaggedReader reader(writer.Bytes());
  uint32_t number = 0;
  std::optional<std::string> text;
  // The results start out as the opposite of what is expected, here and in the two flags below, so
  // a getter that returns true without storing anything is caught.
  std::optional<std::string> missing = "set";
  bool yes = false;
  bool no = true;
  std::span<const uint8_t> bytes;
  ASSERT_TRUE(reader.GetU32(number));
  ASSERT_TRUE(reader.GetString(text));
  ASSERT_TRUE(reader.GetString(missing));
  ASSERT_TRUE(reader.GetBool(yes));
  ASSERT_TRUE(reader.GetBool(no));
  ASSERT_TRUE(reader.GetArbitrary(bytes));
  EXPECT_EQ(number, 0xFFFFFFFFU);
  EXPECT_EQ(text, "vsink.monitor");
  EXPECT_FALSE(missing.has_value());
  EXPECT_TRUE(yes);
  EXPECT_FALSE(no);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), Bytes(blob.begin(), blob.end()));
  // The sample spec, the channel map and the property list as the server reads them.
  const Bytes spec_and_map = {'a', 5, 1, 0, 0, 0xBB, 0x80, 'm', 1, 0};
  const Bytes written = writer.Bytes();
  // What is left unread starts at the sample spec, so the total less the rest is its offset. The
  // 10 bytes compared there are the spec, with 48000 as 0xBB80 high byte first, and the map with
  // its one channel.
  const size_t spec_at = written.size() - reader.RemainingBytes();
  EXPECT_EQ(Bytes(written.begin() + static_cast<std::ptrdiff_t>(spec_at),
                  written.begin() + static_cast<std::ptrdiff_t>(spec_at + spec_and_map.size())),
            spec_and_map);
  // Three values are left: the spec, the map and the whole property list, which counts as one.
  ASSERT_TRUE(reader.Skip(3));
  EXPECT_TRUE(reader.AtEnd());
  // The property value goes with its terminating zero.
  const std::string tail(written.end() - 14, written.end());
  // The 14 bytes are the 'x' tag, four bytes of length, "talgrab" with its zero (8) and the
  // closing 'N'. The length is passed to the string because the literal would otherwise end at its
  // first zero.
  EXPECT_EQ(tail, std::string("x\0\0\0\x08talgrab\0N", 14));
}

TEST(TaggedValues, AFailedReadFailsEveryLaterOne) {
  const Bytes message = {'t', 'a', 0, 'L', 0, 0, 0, 1};
  TaggedReader reader(message);
  uint32_t number = 0;
  EXPECT_FALSE(reader.GetU32(number));  // a string is there, not a number
  // A fresh reader could step over this string; this one may not, because the wrong read before
  // has left it failed.
  EXPECT_FALSE(reader.Skip());
  EXPECT_FALSE(reader.AtEnd());
}

}  // namespace
}  // namespace talven::host::wire
