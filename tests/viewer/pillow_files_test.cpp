// Files written by Pillow, another encoder than giflib, show what giflib decodes from them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "viewer/decoder_rig.h"

namespace talven::viewer {
namespace {

// Seeding the generator with the width makes each run write the same pixels. About four in five
// follow the diagonal pattern and the rest are random. Palette entry i is (i, 255 - i, i * 5 %
// 256), so entry 100 is (100, 155, 244) and no two entries are equal.
constexpr const char* kMakePictures = R"(
import random, sys
from PIL import Image
for name, width, height, colours, interlace in [("plain", 640, 350, 16, False), ("interlaced", 640, 480, 16, True),
                                                ("colours256", 700, 200, 256, False), ("two", 99, 37, 2, True)]:
    rng = random.Random(width)
    image = Image.new("P", (width, height))
    image.putpalette([c for i in range(256) for c in (i, 255 - i, (i * 5) % 256)])
    image.putdata([(x // 7 + y // 5) % colours if rng.random() < 0.8 else rng.randrange(colours)
                   for y in range(height) for x in range(width)])
    image.save(f"{sys.argv[1]}/{name}.gif", interlace=interlace)
)";

TEST(PillowFilesTest, ScreenEqualsGiflibsDecoding) {
  // The process id keeps test processes running at the same time out of each other's directory.
  const std::filesystem::path directory =
      std::filesystem::temp_directory_path() / ("talview-pillow-" + std::to_string(getpid()));
  std::filesystem::create_directories(directory);
  const std::filesystem::path script = directory / "make.py";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // script before Python reads it.
  std::ofstream(script) << kMakePictures;
  // Debian's Python, where python3-pil installs Pillow.
  const std::string command = "/usr/bin/python3 " + script.string() + " " + directory.string();
  ASSERT_EQ(std::system(command.c_str()), 0) << "Pillow could not write the pictures";

  // These names must match those in the script.
  for (const char* name : {"plain", "interlaced", "colours256", "two"}) {
    std::ifstream in(directory / (std::string(name) + ".gif"), std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    // A file that can't be opened reads as empty and stops here, before the six signature bytes
    // are taken from it.
    ASSERT_GE(file.size(), 6u) << name;
    EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "GIF87a") << name;
    const testing::IndexedPicture reference = testing::DecodeWithGiflib(file);
    ASSERT_GT(reference.width, 0) << name;
    testing::DecoderRig rig;
    EXPECT_TRUE(rig.Decode(file)) << name;
    // A height of exactly 350 still fits the lower mode, so only "interlaced", at 480, expects the
    // taller screen.
    const int screen_height = reference.height > 350 ? 480 : 350;
    EXPECT_EQ(testing::FirstDifference(rig.shown, testing::ExpectedScreen(reference, screen_height)), "")
        << name;
  }
  std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace talven::viewer
