#pragma once
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "display/surface/surface.h"
#include "platform/machine/machine.h"
#include "viewer/code_stream.h"
#include "viewer/picture_file_reader.h"
#include "viewer/viewer_files.h"

namespace talven::viewer {

// Reads one GIF87a picture file and draws its image pixel by pixel on the surface, then waits for a
// key under a blinking prompt.
class GifDecoder {
 public:
  static constexpr size_t kBlockSize = CodeStream::kBlockSize;
  static constexpr int kTableSize = 4096;
  // The longest string the table can hold, plus the one pixel a not-yet-defined code adds to it.
  static constexpr int kOutputStackSize = kTableSize + 1;

  // How the gathering and decoding of an opened file ended.
  enum class Outcome {
    kDecoded,         // to the end code, to the image's last pixel, or until a key
    kBadFile,         // not GIF87a, a broken header or a broken code stream
    kNoOverflowRoom,  // no heap block for an overflow buffer
  };

  GifDecoder(platform::Machine& machine, display::Surface& surface, ViewerFiles& files)
      : machine_(machine), surface_(surface), files_(files), code_stream_(files) {}

  // Decodes the file with its top-left pixel at (x_origin, y_origin) and, once the file was opened,
  // waits for a key. True when the picture was decoded to its end or a key stopped it.
  bool DecodePicture(std::string_view file_name, int x_origin, int y_origin);
  bool PictureFileOpened = false;

  // Steps from the first block read to the last pixel, on a file opened by the caller, without the
  // end-of-picture prompt. `InputBuffer` and `CodeBuffer` must be allocated.
  Outcome DecodeOpenedFile(int handle, int x_origin, int y_origin);
  bool AllocateBuffers();
  void ReleaseBuffers();

 private:
  static constexpr int kLargestCodeWidth = 12;

  bool ReadHeader(PictureFileReader& reader);
  bool SkipExtensionsToImage(PictureFileReader& reader);
  bool GatherCompressedData(PictureFileReader& reader);
  bool DecodeCodes();
  void ResetCodeWidth() {
    CodeWidth = InitialWidth;
    CodeLimit = static_cast<uint16_t>(1U << CodeWidth);
    CodeMask = static_cast<uint16_t>(CodeLimit - 1);
    NextCode = FirstFreeCode;
  }
  bool KeyStopsPicture();
  void PictureEndWait();

  // Pixels of a row are collected and drawn together when the row ends or the decode stops.
  void PlotPixel(uint8_t pixel) {
    row_pixels_[static_cast<size_t>(PlotX - x_origin_)] = pixel;
    if (++PlotX == row_end_) NextRow();
  }
  void PlotString(std::span<const uint8_t> pixels);
  void DrawRowSoFar() {
    surface_.SetPixelRun(x_origin_, PlotY,
                         std::span(row_pixels_).first(static_cast<size_t>(PlotX - x_origin_)));
  }
  void NextRow();
  bool DecodeCodeStream();

  platform::Machine& machine_;
  display::Surface& surface_;
  ViewerFiles& files_;
  CodeStream code_stream_;
  std::vector<uint8_t> input_buffer_;

  // One decode's state.
  uint16_t ClearCode = 0;
  uint16_t EndCode = 0;
  uint16_t FirstFreeCode = 0;
  uint16_t NextCode = 0;
  uint8_t InitialWidth = 0;
  uint8_t CodeWidth = 0;
  uint16_t CodeLimit = 0;
  uint16_t CodeMask = 0;
  uint8_t PixelMask = 0;
  uint16_t OldCode = 0;
  uint8_t FirstPixel = 0;
  int PlotX = 0;
  int PlotY = 0;
  int InterlacePass = 0;
  int picture_height_ = 0;
  int image_width_ = 0;
  int image_height_ = 0;
  bool interlaced_ = false;
  int x_origin_ = 0;
  int y_origin_ = 0;
  int row_end_ = 0;
  bool image_complete_ = false;
  std::vector<uint8_t> row_pixels_;

  std::array<uint16_t, kTableSize> PrefixTable{};
  std::array<uint8_t, kTableSize> SuffixTable{};
  std::array<uint16_t, kTableSize> StringLength{};  // pixels in each code's string
  std::array<uint8_t, kOutputStackSize> OutputStack{};
};

}  // namespace talven::viewer
