// The encoder's bytes, pinned down: the benchmark screens keep the exact files they have always had,
// and screens chosen to stress the string table give the same bytes as the plain, literal LZW.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "export/gif_encoder.h"
#include "platform/video/video.h"
#include "support/reference_gif.h"
#include "support/scratch_directory.h"
#include "support/screen_patterns.h"
#include "support/throwing_exit.h"

namespace talven::image_export {
namespace {

using display::Surface;

constexpr int kWidth = platform::Video::kGraphicsWidth;

// 64-bit FNV-1a: each byte is xored in before the multiplication, which wraps modulo 2^64. The
// cast matters because a negative char would be sign-extended and flip the upper bits of the hash
// too.
uint64_t Fnv1a(const std::string& bytes) {
  uint64_t hash = 0xcbf29ce484222325;
  for (const char c : bytes) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 0x100000001b3;
  }
  return hash;
}

// Pseudo-random values below `range`, from a fixed seed.
class Lcg {
 public:
  explicit Lcg(uint32_t seed) : state_(seed) {}
  // The result comes from the upper 16 bits of the state, as the low bits of such a generator
  // repeat after short periods. The range must be above 0 and at most 65536 for every value below
  // it to be reachable.
  int Below(int range) {
    state_ = state_ * 1664525U + 1013904223U;
    return static_cast<int>((state_ >> 16) % static_cast<uint32_t>(range));
  }

 private:
  uint32_t state_;
};

class GifEncoderOutputTest : public ::testing::Test {
 protected:
  void Open(int mode) {
    surface.OpenGraphics();
    surface.SetDisplayMode(mode);
    ASSERT_EQ(surface.GraphicsStatus(), Surface::kStatusOk);
  }
  // A live view of page 0, not a copy. Its length follows the current mode's height, so take it
  // after Open.
  std::span<uint8_t> Screen() {
    return {video.PagePixels(0), static_cast<std::size_t>(kWidth) * video.Height()};
  }
  // Encodes the rectangle, both corners included, with a fresh encoder, so no string table carries
  // over from one case to the next. The casts hold for the coordinates used here, which run from
  // -20 to 700.
  std::string Save(int left, int top, int right, int bottom, uint8_t background, int bits) {
    GifEncoder encoder(surface, files, program_exit);
    EXPECT_TRUE(encoder.WriteGif("OUT.GIF", static_cast<int16_t>(left), static_cast<int16_t>(top),
                                 static_cast<int16_t>(right), static_cast<int16_t>(bottom), background,
                                 static_cast<int16_t>(bits)));
    return scratch.ReadFile("OUT.GIF");
  }

  // The order of the members matters: surface is built from video and program_exit, and files from
  // the path of scratch.
  platform::Video video;
  testing::ThrowingExit program_exit;
  Surface surface{video, program_exit, [](std::string_view) {}};
  testing::ScratchDirectory scratch;
  platform::DosFiles files{scratch.Path()};
};

enum Pattern { kOneColour, kWaterfallLike, kRandom };

TEST_F(GifEncoderOutputTest, BenchmarkScreensKeepTheirExactFiles) {
  struct Case {
    Pattern pattern;
    std::size_t size;
    uint64_t hash;
  };
  // The sizes show the spread: a single colour shrinks to 899 bytes, while random pixels take
  // 187376, more than the 153600 that 640 * 480 pixels packed at 4 bits would need.
  const Case cases[] = {
      {kOneColour, 899, 0x7254a7eead3980de},
      {kWaterfallLike, 46513, 0x51ab69a282ae583d},
      {kRandom, 187376, 0x180ff82c8df1bdd0},
  };
  for (const Case& c : cases) {
    Open(Surface::kMode640x480);
    switch (c.pattern) {
      case kOneColour:
        testing::FillOneColour(Screen(), 1);
        break;
      case kWaterfallLike:
        testing::FillWaterfallLike(Screen(), kWidth);
        break;
      case kRandom:
        testing::FillRandom(Screen());
        break;
    }
    const std::string bytes = Save(0, 0, 639, 479, 0, 4);
    // Checking the size apart from the hash tells a change of length from a change of content.
    EXPECT_EQ(bytes.size(), c.size) << c.pattern;
    // The hash is printed in hex so that it can be compared directly with the table.
    EXPECT_EQ(Fnv1a(bytes), c.hash) << c.pattern << " 0x" << std::hex << Fnv1a(bytes);
  }
}

// Screens for the string table's corners: where the string of two colour-0 pixels comes late, after
// its first slot has gone to another string; colours above what the code size holds; bytes in the
// page that are no colour numbers; rectangles reaching off the screen.
struct Screenful {
  // One case: the mode to open, the function that fills the page, the rectangle to save with its
  // corners included, and the code size in bits.
  const char* what;
  int mode;
  void (*fill)(std::span<uint8_t> screen);
  int left, top, right, bottom;
  int bits;
};

// One pixel in 32 is 0 on average and the others are 1 to 15, so two zeros in a row turn up only
// about once in 1024 pixels.
void RareZeros(std::span<uint8_t> screen) {
  Lcg random(99);
  for (uint8_t& pixel : screen)
    pixel = static_cast<uint8_t>(random.Below(32) == 0 ? 0 : 1 + random.Below(15));
}
void ZerosAfterColours(std::span<uint8_t> screen) {
  Lcg random(5);
  for (std::size_t i = 0; i < screen.size(); ++i) {
    // The first 30 rows of each 100 hold colours 1 to 15 and no 0; the other 70 hold 0 to 2. The
    // table therefore fills with other strings before the first pair of zeros, in row 30 at the
    // earliest.
    const bool colourful = (i / kWidth) % 100 < 30;
    screen[i] = static_cast<uint8_t>(colourful ? 1 + random.Below(15) : random.Below(3));
  }
}
void FewColours(std::span<uint8_t> screen) {
  Lcg random(11);
  // Yields the colours 0, 2 and 4 only.
  for (uint8_t& pixel : screen) pixel = static_cast<uint8_t>(random.Below(3) * 2);
}
void AnyByte(std::span<uint8_t> screen) {
  Lcg random(3);
  for (uint8_t& pixel : screen) pixel = static_cast<uint8_t>(random.Below(256));
}
// These wrappers give the shared fill functions the one-argument signature that the fill pointer
// needs.
void Waterfall(std::span<uint8_t> screen) { testing::FillWaterfallLike(screen, kWidth); }
void Random(std::span<uint8_t> screen) { testing::FillRandom(screen); }
void OtherRandom(std::span<uint8_t> screen) { testing::FillRandom(screen, 2026); }
void OneColour(std::span<uint8_t> screen) { testing::FillOneColour(screen, 0); }

TEST_F(GifEncoderOutputTest, StressedStringTableGivesTheBytesOfThePlainLzw) {
  // Two bits hold colours 0 to 3 and one bit holds 0 and 1, so the fills used with them go beyond
  // the code size. The rectangle from (600, 330) to (700, 370) has just 40 columns and 20 rows on
  // a 640x350 screen.
  const Screenful cases[] = {
      {"colour 0 only", Surface::kMode640x350, OneColour, 0, 0, 639, 349, 4},
      {"waterfall-like", Surface::kMode640x350, Waterfall, 0, 0, 639, 349, 4},
      {"random", Surface::kMode640x480, Random, 0, 0, 639, 479, 4},
      {"other random", Surface::kMode640x480, OtherRandom, 0, 0, 639, 479, 4},
      {"rare zeros", Surface::kMode640x480, RareZeros, 0, 0, 639, 479, 4},
      {"zeros after colours", Surface::kMode640x480, ZerosAfterColours, 0, 0, 639, 479, 4},
      {"three colours", Surface::kMode640x480, FewColours, 0, 0, 639, 479, 4},
      {"colours above 2 bits", Surface::kMode640x350, Random, 0, 0, 639, 349, 2},
      {"colours above 1 bit", Surface::kMode640x350, Waterfall, 0, 0, 639, 349, 1},
      {"page bytes above 15", Surface::kMode640x350, AnyByte, 0, 0, 639, 99, 8},
      {"past the right and bottom", Surface::kMode640x350, Random, 600, 330, 700, 370, 4},
      {"before the left and top", Surface::kMode640x350, Waterfall, -20, -3, 30, 10, 4},
      {"one pixel", Surface::kMode640x350, Random, 5, 5, 5, 5, 4},
      {"one column", Surface::kMode640x350, Random, 7, 0, 7, 349, 4},
  };
  for (const Screenful& c : cases) {
    Open(c.mode);
    c.fill(Screen());
    // The copy is made before Save, so the reference encodes the filled screen even if encoding
    // were to alter the page.
    const std::vector<uint8_t> before(Screen().begin(), Screen().end());
    const std::string bytes = Save(c.left, c.top, c.right, c.bottom, 0, c.bits);
    const std::string expected = testing::ReferenceGifBytes({.screen = before,
                                                             .left = c.left,
                                                             .top = c.top,
                                                             .right = c.right,
                                                             .bottom = c.bottom,
                                                             .bits = c.bits});
    EXPECT_EQ(bytes.size(), expected.size()) << c.what;
    // Comparing inside EXPECT_TRUE keeps a failure from printing two whole binary files.
    EXPECT_TRUE(bytes == expected) << c.what;
  }
}

}  // namespace
}  // namespace talven::image_export
