/*
 * Makes indexed test pictures and takes them to and from GIF bytes through giflib, without
 * touching the disk. The two callbacks are the link: giflib hands back the pointer given at
 * opening as UserData, which is the output vector when writing and a MemoryReader when reading.
 * The picture makers are seeded, so a failing picture can be made again from its arguments.
 */
#include "support/gif_files.h"

#include <gif_lib.h>

#include <cstring>
#include <random>

namespace talven::testing {

namespace {
struct MemoryReader {
  const std::vector<uint8_t>* bytes;
  size_t position = 0;
};

// Reports the full length as written, since giflib takes a different count for a write error.
int WriteToVector(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

// Near the end of the data this returns fewer bytes than asked, which giflib reports as a read
// error, so a truncated file fails to decode. The position never passes the size, so the
// subtraction cannot wrap.
int ReadFromMemory(GifFileType* gif, GifByteType* data, int length) {
  auto* reader = static_cast<MemoryReader*>(gif->UserData);
  const size_t left = reader->bytes->size() - reader->position;
  const size_t count = std::min(left, static_cast<size_t>(length));
  std::memcpy(data, reader->bytes->data() + reader->position, count);
  reader->position += count;
  return static_cast<int>(count);
}

ColorMapObject* GreyMap(int bits) {
  const int count = 1 << bits;
  ColorMapObject* map = GifMakeMapObject(count, nullptr);
  for (int i = 0; i < count; ++i) {
    // Spreads the levels from black to white: 4 bits give 16 entries in steps of 17, entry 15
    // being 255. With bits at 0 the divisor would be 0, so at least 1 is needed.
    const auto level = static_cast<GifByteType>(i * 255 / (count - 1));
    map->Colors[i] = GifColorType{level, level, level};
  }
  return map;
}
}  // namespace

std::vector<uint8_t> EncodeWithGiflib(const IndexedPicture& picture, const GifLayout& layout) {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteToVector, &error);
  if (gif == nullptr) return {};
  ColorMapObject* global = layout.global_table || !layout.local_table ? GreyMap(layout.bits) : nullptr;
  ColorMapObject* local = layout.local_table ? GreyMap(layout.bits) : nullptr;
  EGifSetGifVersion(gif, false);
  EGifPutScreenDesc(gif, picture.width, picture.height, layout.bits, 0, global);
  EGifPutImageDesc(gif, layout.image_left, layout.image_top, picture.width, picture.height, layout.interlaced,
                   local);
  // giflib writes interlaced rows in the order it is given them.
  std::vector<int> rows;
  if (layout.interlaced) {
    // The four GIF interlace passes as first row and step. A height of 10 gives rows 0, 8, 4, 2,
    // 6, 1, 3, 5, 7, 9.
    for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
      for (int y = start; y < picture.height; y += step) rows.push_back(y);
  } else {
    for (int y = 0; y < picture.height; ++y) rows.push_back(y);
  }
  std::vector<GifPixelType> line(static_cast<size_t>(picture.width));
  for (const int y : rows) {
    // Each row is copied because EGifPutLine takes a non-const pointer and the picture is const.
    std::memcpy(line.data(), picture.pixels.data() + static_cast<size_t>(y) * picture.width, line.size());
    EGifPutLine(gif, line.data(), picture.width);
  }
  // Closing writes the trailer, so the output is complete only after this. The colour maps are
  // still ours to free, as giflib works on copies of them.
  EGifCloseFile(gif, &error);
  if (global) GifFreeMapObject(global);
  if (local) GifFreeMapObject(local);
  if (!layout.global_table && !layout.local_table) {
    // giflib wants a colour table; the files talven writes have none. Written with a global one,
    // which is then taken out again.
    constexpr size_t kFlags = 10;
    constexpr size_t kTableStart = 13;
    // The low three flag bits hold the table size: for 4 bits they are 3, and 3 << 4 is 48 bytes,
    // 16 entries of three. The table starts at 13, after the 6-byte signature and the 7-byte
    // screen descriptor.
    const size_t table_bytes = size_t{3} << ((out[kFlags] & 7) + 1);
    // Clears the bit that announces a global table; left set, a reader would take the image
    // descriptor for colours.
    out[kFlags] &= 0x7F;
    out.erase(out.begin() + kTableStart, out.begin() + static_cast<long>(kTableStart + table_bytes));
  }
  return out;
}

IndexedPicture DecodeWithGiflib(const std::vector<uint8_t>& file) {
  MemoryReader reader{&file};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, ReadFromMemory, &error);
  if (gif == nullptr) return {};
  IndexedPicture picture;
  if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0) {
    const SavedImage& image = gif->SavedImages[0];
    picture.width = image.ImageDesc.Width;
    picture.height = image.ImageDesc.Height;
    const size_t count = static_cast<size_t>(picture.width) * picture.height;
    // Copied out here because closing the file frees the saved images.
    picture.pixels.assign(image.RasterBits, image.RasterBits + count);
  }
  DGifCloseFile(gif, &error);
  return picture;
}

IndexedPicture OneColourPicture(int width, int height, uint8_t colour) {
  return IndexedPicture{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height, colour)};
}

IndexedPicture RandomPicture(int width, int height, int bits, uint32_t seed) {
  std::mt19937 random(seed);
  IndexedPicture picture{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height)};
  // Masking the raw generator output keeps the picture the same with any standard library, which a
  // distribution would not promise; 4 bits give colours 0 to 15.
  for (uint8_t& pixel : picture.pixels) pixel = static_cast<uint8_t>(random() & ((1U << bits) - 1));
  return picture;
}

IndexedPicture WaterfallPicture(int width, int height, uint32_t seed) {
  std::mt19937 random(seed);
  IndexedPicture picture{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Mostly quiet background with a few strong lines and some noise.
      int value = static_cast<int>(random() % 4 == 0 ? random() % 3 : 0);
      // The strong lines stand at columns 40, 137, 234 and so on, and at 7, 218 and so on, with
      // values 12 to 15 drawn anew for each pixel; the background stays within 0 to 2.
      if (x % 97 == 40 || x % 211 == 7) value = 12 + static_cast<int>(random() % 4);
      picture.pixels[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(value);
    }
  }
  return picture;
}

}  // namespace talven::testing
