#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "display/surface/surface.h"
#include "platform/dos/dos_files.h"
#include "platform/host_link/program_exit.h"

namespace talven::image_export {

class BufferedDosFileWriter;

// Choices about the file beyond its GIF87a layout.
struct GifOptions {
  // Also write a global colour table of the 16 display colours, so that other programs show the
  // picture in its own colours; off keeps the layout without any colour table.
  bool global_palette = false;
};

// Writes a rectangle of the screen, read pixel by pixel through the surface, as one GIF87a file with
// variable-width LZW codes, and marks on the screen how far it has got.
class GifEncoder {
 public:
  static constexpr int kHashSize = 5003;  // prime, larger than the 4096 codes it holds
  static constexpr int kLargestCodeWidth = 12;
  static constexpr int kCodeLimit = 4096;
  static constexpr int kBlockLimit = 254;  // a data sub-block never holds 255 bytes
  static constexpr int kHashShift = 4;
  static constexpr int kPixelRun = 1024;  // pixels read ahead of the string search, at most a row
  static constexpr int kMarkerColour = 13;
  static constexpr int kRunTimeHeapOverflow = 203;

  GifEncoder(display::Surface& surface, platform::DosFiles& files, platform::ProgramExit& program_exit,
             GifOptions options = {});

  // Writes the rectangle (inclusive screen coordinates) to the named file in the current directory.
  // True when the whole file was written; a failed save leaves any older file of that name as it was.
  // On return the drawing window is the whole screen with clipping on, and after encoding the drawing
  // colour is 15.
  bool WriteGif(std::string_view file_name, int16_t left, int16_t top, int16_t right, int16_t bottom,
                uint8_t background, int16_t bits);

 private:
  struct CodeWriter;

  // Heap blocks as the run-time gave them: a block larger than the heap ends the program.
  void CheckHeap(std::size_t bytes);
  void WriteHeader(BufferedDosFileWriter& output, int16_t width, int16_t height, uint8_t background,
                   int16_t bits);
  void EncodePixels(BufferedDosFileWriter& output, int minimum_code_size);
  void MoveProgressMarker(int y);

  display::Surface& surface_;
  platform::DosFiles& files_;
  platform::ProgramExit& program_exit_;
  GifOptions options_;

  // Working state of one call.
  std::vector<int32_t> KeyTable;
  std::vector<uint16_t> CodeTable;
  std::vector<uint8_t> RowSave;
  int16_t left_ = 0;
  int16_t top_ = 0;
  int16_t right_ = 0;
  int16_t bottom_ = 0;
};

}  // namespace talven::image_export
