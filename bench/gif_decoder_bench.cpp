// Decoding a 640x480 picture onto the surface against giflib's DGifSlurp of the same file, both from
// memory: one colour, a waterfall-like picture and random pixels, all 4 bits a pixel.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "support/decoder_machine.h"
#include "support/gif_files.h"

namespace {

using talven::testing::IndexedPicture;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// The values run from 0 to 2 without gaps: the registrations pass them as a dense range and Label
// uses them as an index. The underlying type is that of state.range().
enum Kind : int64_t { kOneColour, kWaterfall, kRandom };

std::vector<uint8_t> File(int64_t kind) {
  IndexedPicture picture;
  switch (kind) {
    case kOneColour:
      picture = talven::testing::OneColourPicture(kWidth, kHeight, 9);
      break;
    case kWaterfall:
      picture = talven::testing::WaterfallPicture(kWidth, kHeight, 7);
      break;
    // Takes kRandom, and keeps the compiler sure that a picture is set for any other number.
    default:
      picture = talven::testing::RandomPicture(kWidth, kHeight, 4, 11);
      break;
  }
  return talven::testing::EncodeWithGiflib(picture, talven::testing::GifLayout{4, false, false, false});
}

// Called after the timed loop, when the iteration count is final. The names must stay in the order
// of Kind.
void Label(benchmark::State& state, const std::vector<uint8_t>& file) {
  static constexpr const char* kNames[] = {"one colour", "waterfall", "random"};
  state.SetLabel(std::string(kNames[state.range(0)]) + ", " + std::to_string(file.size()) + " bytes");
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_TalviewDecode(benchmark::State& state) {
  const std::vector<uint8_t> file = File(state.range(0));
  talven::testing::DecoderMachine rig(talven::display::Surface::kMode640x480);
  rig.files.Add("P.GIF", file);
  for (auto _ : state) {
    // The buffers are allocated and released in every iteration, so their cost is in the time, as
    // giflib's own allocations are in its.
    rig.decoder.AllocateBuffers();
    const int handle = rig.files.Open("P.GIF", true);
    const auto outcome = rig.decoder.DecodeOpenedFile(handle, 0, 0);
    rig.files.Close(handle);
    rig.decoder.ReleaseBuffers();
    if (outcome != talven::viewer::GifDecoder::Outcome::kDecoded) state.SkipWithError("not decoded");
    // Touches the first pixel of the bottom row, index 640 * 479 = 306560, so that the decoded
    // picture counts as used.
    benchmark::DoNotOptimize(rig.machine.machine.Screen().PagePixels(0)[kWidth * (kHeight - 1)]);
  }
  Label(state, file);
}
BENCHMARK(BM_TalviewDecode)->DenseRange(kOneColour, kRandom)->Unit(benchmark::kMillisecond);

// A read position in a file held elsewhere; the bytes are not owned and must outlive the reader.
struct MemoryReader {
  const std::vector<uint8_t>* bytes;
  size_t position = 0;
};

// giflib calls this for its input and takes the return value as the number of bytes delivered. The
// count is cut to what remains, so a read at the end copies nothing and returns 0.
int ReadFromMemory(GifFileType* gif, GifByteType* data, int length) {
  auto* reader = static_cast<MemoryReader*>(gif->UserData);
  const size_t count = std::min(reader->bytes->size() - reader->position, static_cast<size_t>(length));
  std::memcpy(data, reader->bytes->data() + reader->position, count);
  reader->position += count;
  return static_cast<int>(count);
}

void BM_GiflibSlurp(benchmark::State& state) {
  const std::vector<uint8_t> file = File(state.range(0));
  for (auto _ : state) {
    // A new reader starts each iteration at byte 0. DGifOpen stores its address in UserData, where
    // the callback finds it.
    MemoryReader reader{&file};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, ReadFromMemory, &error);
    if (DGifSlurp(gif) != GIF_OK) state.SkipWithError("giflib failed");
    // Must come before the close, which frees the saved images.
    benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits[0]);
    DGifCloseFile(gif, &error);
  }
  Label(state, file);
}
BENCHMARK(BM_GiflibSlurp)->DenseRange(kOneColour, kRandom)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
