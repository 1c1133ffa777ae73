// Decodes the first image of a GIF file with giflib and writes "WIDTH HEIGHT\n" followed by its colour
// numbers, one byte a pixel, row by row: what the end-to-end tests compare with a window's screenshot.
#include <gif_lib.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE.GIF\n", argv[0]);
    return 2;
  }
  int error = 0;
  GifFileType* gif = DGifOpenFileName(argv[1], &error);
  if (gif == nullptr) {
    std::fprintf(stderr, "%s: %s\n", argv[1], GifErrorString(error));
    return 1;
  }
  if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
    std::fprintf(stderr, "%s: %s\n", argv[1], GifErrorString(gif->Error));
    DGifCloseFile(gif, &error);
    return 1;
  }
  const SavedImage& image = gif->SavedImages[0];
  std::printf("%d %d\n", image.ImageDesc.Width, image.ImageDesc.Height);
  std::fwrite(image.RasterBits, 1, static_cast<size_t>(image.ImageDesc.Width) * image.ImageDesc.Height,
              stdout);
  DGifCloseFile(gif, &error);
  return 0;
}
