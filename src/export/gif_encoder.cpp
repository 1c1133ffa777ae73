#include "export/gif_encoder.h"

#include <algorithm>
#include <array>

#include "export/buffered_dos_file_writer.h"
#include "platform/video/video.h"

namespace talven::image_export {

namespace {

constexpr std::string_view kSignature = "GIF87a";
constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kBlockTerminator = 0x00;
constexpr uint8_t kTrailer = 0x3B;
constexpr uint8_t kGlobalTableFlag = 0x80;
constexpr int kColourResolutionShift = 5;
constexpr int kSmallestCodeSize = 2;
constexpr int kLargestBits = 8;
constexpr int32_t kEmptySlot = -1;
constexpr int kKeyShift = 12;  // key = pixel * 4096 + prefix

}  // namespace

// The code packing of one call: codes go LSB first into bytes, the bytes into sub-blocks of at most
// kBlockLimit bytes, the sub-blocks into the file.
struct GifEncoder::CodeWriter {
  explicit CodeWriter(BufferedDosFileWriter& out, int minimum_code_size)
      : output(out),
        InitialWidth(minimum_code_size + 1),
        ClearCode(1 << minimum_code_size),
        EndCode(ClearCode + 1),
        NextCode(ClearCode + 2),
        CodeWidth(InitialWidth),
        MaxCode((1 << InitialWidth) - 1) {}

  void PutByte(uint8_t byte) {
    block[block_count++] = byte;
    if (block_count >= kBlockLimit) FlushBlock();
  }

  void FlushBlock() {
    if (block_count == 0) return;
    output.PutByte(static_cast<uint8_t>(block_count));
    output.PutBytes(std::span(block.data(), static_cast<std::size_t>(block_count)));
    block_count = 0;
  }

  void PutCode(int code) {
    BitBuffer = BitCount > 0
                    ? (BitBuffer & ((1U << BitCount) - 1)) | (static_cast<uint32_t>(code) << BitCount)
                    : static_cast<uint32_t>(code);
    BitCount += CodeWidth;
    while (BitCount >= 8) {
      PutByte(static_cast<uint8_t>(BitBuffer & 0xFF));
      BitBuffer >>= 8;
      BitCount -= 8;
    }
    // A code goes out at the width in force before this check: the width grows after the code written
    // while NextCode exceeds MaxCode, and returns to its start right after a clear code.
    if (NextCode > MaxCode || ClearPending) {
      if (ClearPending) {
        CodeWidth = InitialWidth;
        MaxCode = (1 << CodeWidth) - 1;
        ClearPending = false;
      } else {
        ++CodeWidth;
        MaxCode = CodeWidth == kLargestCodeWidth ? kCodeLimit : (1 << CodeWidth) - 1;
      }
    }
    if (code == EndCode) {
      while (BitCount > 0) {
        PutByte(static_cast<uint8_t>(BitBuffer & 0xFF));
        BitBuffer >>= 8;
        BitCount -= 8;
      }
      FlushBlock();
      output.Flush();
    }
  }

  BufferedDosFileWriter& output;
  std::array<uint8_t, kBlockLimit> block{};
  int block_count = 0;
  uint32_t BitBuffer = 0;
  int BitCount = 0;
  const int InitialWidth;
  const int ClearCode;
  const int EndCode;
  int NextCode;
  int CodeWidth;
  int MaxCode;
  bool ClearPending = false;
};

GifEncoder::GifEncoder(display::Surface& surface, platform::DosFiles& files,
                       platform::ProgramExit& program_exit, GifOptions options)
    : surface_(surface), files_(files), program_exit_(program_exit), options_(options) {}

void GifEncoder::CheckHeap(std::size_t bytes) {
  if (bytes > files_.LargestFreeHeapBlock()) program_exit_.End(kRunTimeHeapOverflow);
}

bool GifEncoder::WriteGif(std::string_view file_name, int16_t left, int16_t top, int16_t right,
                          int16_t bottom, uint8_t background, int16_t bits) {
  surface_.SetDrawingWindow(0, 0, surface_.LargestX(), surface_.LargestY(), true);
  const int width = right - left + 1;
  const int height = bottom - top + 1;
  // An empty rectangle has no first pixel, and wider pixels have no GIF code size: nothing to write.
  if (width <= 0 || height <= 0 || bits < 1 || bits > kLargestBits) return false;
  left_ = left;
  top_ = top;
  right_ = right;
  bottom_ = bottom;
  const int minimum_code_size = std::max<int>(bits, kSmallestCodeSize);

  const std::size_t row_save_bytes = display::Surface::ImageBufferSize(0, 0, surface_.LargestX(), 1);
  CheckHeap(kHashSize * sizeof(uint16_t));
  CodeTable.assign(kHashSize, 0);
  CheckHeap(kHashSize * sizeof(int32_t));
  KeyTable.resize(kHashSize);
  CheckHeap(row_save_bytes);
  RowSave.resize(row_save_bytes);

  bool written = false;
  const platform::DosResult<platform::DosHandle> handle = files_.CreateReplacement(file_name);
  if (handle.Ok()) {
    // Raw mode matters only for devices; the outcome of the request is of no consequence to the file.
    const platform::DosResult<uint16_t> information = files_.GetDeviceInformation(handle.value);
    (void)files_.SetDeviceInformation(handle.value,
                                      (information.value | platform::DosFiles::kRawModeBit) & 0x00FF);
    BufferedDosFileWriter output(files_, handle.value);
    WriteHeader(output, static_cast<int16_t>(width), static_cast<int16_t>(height), background, bits);
    EncodePixels(output, minimum_code_size);
    output.PutByte(kBlockTerminator);
    output.PutByte(kTrailer);
    output.Flush();
    written = !output.Failed() && files_.CommitReplacement(handle.value) == platform::dos_error::kNone;
    if (!written) files_.Close(handle.value);  // discards what was written, if still open
  }

  KeyTable = {};
  CodeTable = {};
  RowSave = {};
  return written;
}

void GifEncoder::WriteHeader(BufferedDosFileWriter& output, int16_t width, int16_t height, uint8_t background,
                             int16_t bits) {
  output.PutBytes(std::span(reinterpret_cast<const uint8_t*>(kSignature.data()), kSignature.size()));
  output.PutWord(static_cast<uint16_t>(width));
  output.PutWord(static_cast<uint16_t>(height));
  const int depth = bits - 1;
  const uint8_t flags = static_cast<uint8_t>((depth << kColourResolutionShift) | depth);
  output.PutByte(options_.global_palette ? static_cast<uint8_t>(flags | kGlobalTableFlag) : flags);
  output.PutByte(background);
  output.PutByte(0);  // aspect ratio: not given
  if (options_.global_palette) {
    for (int colour = 0; colour < (1 << bits); ++colour) {
      const uint32_t rgb = colour < static_cast<int>(platform::kStandardPalette.size())
                               ? platform::kStandardPalette[colour]
                               : 0;
      output.PutByte(static_cast<uint8_t>(rgb >> 16));
      output.PutByte(static_cast<uint8_t>(rgb >> 8));
      output.PutByte(static_cast<uint8_t>(rgb));
    }
  }
  output.PutByte(kImageSeparator);
  output.PutWord(0);  // the image starts at the logical screen's corner whatever the rectangle
  output.PutWord(0);
  output.PutWord(static_cast<uint16_t>(width));
  output.PutWord(static_cast<uint16_t>(height));
  output.PutByte(0);  // no local colour table, not interlaced
  output.PutByte(static_cast<uint8_t>(std::max<int>(bits, kSmallestCodeSize)));
}

namespace {

// The specified search for a string key: its first slot, then the secondary probe, which a slot
// holding 0 or less ends. Returns the slot holding the key, or the slot where the search stopped.
struct SlotSearch {
  int slot;
  bool found;
};
inline SlotSearch SearchKey(const int32_t* keys, int32_t key, int pixel, int prefix) {
  int slot = (pixel << GifEncoder::kHashShift) ^ prefix;
  if (keys[slot] == key) return {slot, true};
  if (keys[slot] < 0) return {slot, false};
  const int step = slot == 0 ? 1 : GifEncoder::kHashSize - slot;
  do {
    slot -= step;
    if (slot < 0) slot += GifEncoder::kHashSize;
    if (keys[slot] == key) return {slot, true};
  } while (keys[slot] > 0);
  return {slot, false};
}

constexpr int kIndexColours = 16;  // colours the direct string index takes; others use the key table
constexpr int kIndexShift = 4;

}  // namespace

// The strings are looked up the specified way, in the 5003-slot key table, or, while that gives the
// same answers, in a direct index of (prefix, colour) -> code, one load per pixel. Why the answers are
// the same: the probe from first slot i visits k * i mod 5003 (k = 2, 3, ...; from slot 0: 5002, 5001,
// ...), which, 5003 being prime, reaches slot 0 only after all 5002 other slots, and with at most 4078
// keys stored it finds an empty slot first. So the probe can end early at a slot holding 0 only if
// the key 0 (colour 0 after prefix 0) lies away from its first slot, 0: stored when slot 0 already
// held a string whose first slot is 0. Until then the key table is plain open addressing without
// removals: a key is found exactly when it was stored since the last clear code, with the code it was
// given, which is what the index answers. When the key 0 would go elsewhere (or a colour beyond the
// index comes), the key table is rebuilt by storing the codes since the clear in their order, which
// puts every key in the slot it would have had, and the rest of the table goes the specified way.
void GifEncoder::EncodePixels(BufferedDosFileWriter& output, int minimum_code_size) {
  CodeWriter writer(output, minimum_code_size);
  int32_t* const keys = KeyTable.data();
  uint16_t* const codes = CodeTable.data();
  std::vector<uint16_t> index(static_cast<std::size_t>(kCodeLimit) * kIndexColours, 0);
  std::vector<uint32_t> index_of_code(kCodeLimit, 0);
  const int first_code = writer.ClearCode + 2;
  bool keyed = false;            // the key table is in use until the next clear code
  bool slot_zero_taken = false;  // a string whose first slot is 0 has been stored since the clear

  auto empty_index = [&] {
    for (int code = first_code; code < writer.NextCode; ++code) index[index_of_code[code]] = 0;
  };
  auto switch_to_key_table = [&] {
    std::fill_n(keys, kHashSize, kEmptySlot);
    for (int code = first_code; code < writer.NextCode; ++code) {
      const uint32_t at = index_of_code[code];
      const int pixel = static_cast<int>(at % kIndexColours);
      const int prefix = static_cast<int>(at >> kIndexShift);
      const int32_t key = (pixel << kKeyShift) + prefix;
      const SlotSearch search = SearchKey(keys, key, pixel, prefix);
      codes[search.slot] = static_cast<uint16_t>(code);
      keys[search.slot] = key;
    }
    empty_index();
    keyed = true;
  };
  auto clear_table = [&] {
    if (!keyed) empty_index();
    keyed = false;
    slot_zero_taken = false;
    writer.NextCode = writer.ClearCode + 2;
    writer.ClearPending = true;
    writer.PutCode(writer.ClearCode);
  };

  // NextPixel, a row at a time: the pixels are read left to right and top to bottom through the
  // surface into a local run, and the progress marker moves on as soon as the last pixel of a row has
  // been read. The marker never touches a row still to be read.
  std::array<uint8_t, kPixelRun> run{};
  const int left = left_;
  const int right = right_;
  const int bottom = bottom_;
  int prefix = -1;  // the first pixel starts it

  for (int y = top_; y <= bottom; ++y) {
    for (int run_left = left; run_left <= right; run_left += kPixelRun) {
      const int run_length = std::min(kPixelRun, right - run_left + 1);
      surface_.ReadPixelRow(run_left, y, std::span(run.data(), static_cast<std::size_t>(run_length)));
      if (run_left + run_length > right) MoveProgressMarker(y + 1);

      int i = 0;
      if (prefix < 0) {
        prefix = run[0];
        writer.PutCode(writer.ClearCode);
        i = 1;
      }
      for (; i < run_length; ++i) {
        const int pixel = run[static_cast<std::size_t>(i)];
        if (!keyed && pixel < kIndexColours) {
          const uint32_t at = (static_cast<uint32_t>(prefix) << kIndexShift) | static_cast<uint32_t>(pixel);
          const int code = index[at];
          if (code != 0) {
            prefix = code;
            continue;
          }
          const bool first_slot_zero = ((pixel << kHashShift) ^ prefix) == 0;
          // The key 0 (colour 0 after prefix 0) stored while slot 0 is taken is where the index and
          // the key table part ways.
          if (!(pixel == 0 && prefix == 0 && slot_zero_taken)) {
            writer.PutCode(prefix);
            if (writer.NextCode < kCodeLimit) {
              index[at] = static_cast<uint16_t>(writer.NextCode);
              index_of_code[writer.NextCode++] = at;
              slot_zero_taken = slot_zero_taken || first_slot_zero;
            } else {
              clear_table();
            }
            prefix = pixel;
            continue;
          }
        }
        if (!keyed) switch_to_key_table();
        const int32_t key = (pixel << kKeyShift) + prefix;
        const SlotSearch search = SearchKey(keys, key, pixel, prefix);
        if (search.found) {
          prefix = codes[search.slot];
          continue;
        }
        writer.PutCode(prefix);
        prefix = pixel;
        if (writer.NextCode < kCodeLimit) {
          codes[search.slot] = static_cast<uint16_t>(writer.NextCode++);
          keys[search.slot] = key;
        } else {
          std::fill_n(keys, kHashSize, kEmptySlot);
          clear_table();
        }
      }
    }
  }

  // The last marked row is painted black: the bottom row of a whole-screen save is left black.
  surface_.SetDrawColour(0);
  surface_.DrawLine(0, bottom, surface_.LargestX(), bottom);
  surface_.SetDrawColour(display::Surface::kHighestColour);
  writer.PutCode(prefix);
  writer.PutCode(writer.EndCode);
}

void GifEncoder::MoveProgressMarker(int y) {
  if (y > 2) surface_.WriteImage(0, y - 2, RowSave, display::Surface::kImageCopy);
  surface_.ReadImage(0, y - 1, surface_.LargestX(), y - 1, RowSave);
  surface_.SetDrawColour(kMarkerColour);
  if (y > 4) surface_.DrawLine(0, y - 1, surface_.LargestX(), y - 1);
}

}  // namespace talven::image_export
