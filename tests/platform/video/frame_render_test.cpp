/*
 * Checks that pages of colour numbers come out as the right RGB pixels, and that such an image
 * survives being written to a PNG file and read back. The tests fill a Video page, render it and
 * compare single points of the result. What is rendered follows the video mode: graphics pages at
 * their own height, text through a font.
 */
#include "platform/video/frame_render.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/png/png_writer.h"
#include "platform/video/video.h"
#include "support/png_reading.h"

namespace talven::platform {
namespace {

void Poke(Video& video, int page, int x, int y, uint8_t colour) {
  video.PagePixels(page)[y * Video::kGraphicsWidth + x] = colour;
}

TEST(FrameRender, GraphicsModeShowsTheVisiblePageInTheStandardPalette) {
  Video video;
  video.SetGraphicsMode(350, 2);
  // Each colour goes to the column of its own number, so column x of row 0 must show palette entry
  // x.
  for (uint8_t colour = 0; colour < 16; ++colour) Poke(video, 0, colour, 0, colour);
  Poke(video, 1, 5, 5, 14);

  RgbImage shown = RenderVisible(video);
  ASSERT_EQ(shown.width, 640);
  ASSERT_EQ(shown.height, 350);
  for (int colour = 0; colour < 16; ++colour) EXPECT_EQ(shown.At(colour, 0), kStandardPalette[colour]);
  EXPECT_EQ(shown.At(5, 5), 0x000000u);

  video.SetVisiblePage(1);
  shown = RenderVisible(video);
  EXPECT_EQ(shown.At(5, 5), 0xFFFF55u);
  EXPECT_EQ(RenderPage(video, 0).At(15, 0), 0xFFFFFFu);
  // The mode was set with two pages, 0 and 1, so page 2 gives an image with no pixels.
  EXPECT_TRUE(RenderPage(video, 2).pixels.empty());
}

TEST(FrameRender, TextModeDrawsTheTextScreenWithThe8x16Font) {
  Video video;
  video.SetTextMode();
  video.WriteTextLine("\xDB");  // a full block in the PC character set
  const RgbImage shown = RenderVisible(video);
  ASSERT_EQ(shown.width, 640);
  ASSERT_EQ(shown.height, 400);
  // Cells are 8 x 16 pixels: (3, 8) lies in the first, (11, 8) in the second, and row 24 in the
  // next text line.
  EXPECT_EQ(shown.At(3, 8), 0xAAAAAAu);   // light grey foreground
  EXPECT_EQ(shown.At(11, 8), 0x000000u);  // the next cell is blank
  EXPECT_EQ(shown.At(3, 16 + 8), 0x000000u);
}

TEST(PngWriter, APageRoundTripsThroughAFile) {
  Video video;
  video.SetGraphicsMode(480, 1);
  Poke(video, 0, 0, 0, 4);
  Poke(video, 0, 639, 479, 11);
  Poke(video, 0, 320, 240, 6);
  const std::string path =
      (std::filesystem::temp_directory_path() / ("talven_png_" + std::to_string(::getpid()) + ".png"))
          .string();
  ASSERT_TRUE(WritePng(RenderVisible(video), path));
  const RgbImage back = testing::ReadPng(path);
  // Removed before the assertions below, which may leave the test early.
  std::remove(path.c_str());
  ASSERT_EQ(back.width, 640);
  ASSERT_EQ(back.height, 480);
  EXPECT_EQ(back.At(0, 0), 0xAA0000u);
  EXPECT_EQ(back.At(639, 479), 0x55FFFFu);
  EXPECT_EQ(back.At(320, 240), 0xAA5500u);
  EXPECT_EQ(back.At(1, 0), 0x000000u);
}

TEST(PngWriter, FailureIsReportedByTheResult) {
  Video video;
  video.SetGraphicsMode(350, 2);
  EXPECT_FALSE(WritePng(RenderVisible(video), "/nonexistent-directory/x.png"));
  EXPECT_FALSE(WritePng(RgbImage{}, "/tmp/never-written.png"));
}

}  // namespace
}  // namespace talven::platform
