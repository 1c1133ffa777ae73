#pragma once
#include <cstdint>
#include <string>

#include "display/surface/surface.h"
#include "platform/machine/machine.h"
#include "viewer/gif_decoder.h"
#include "viewer/list_file.h"
#include "viewer/viewer_files.h"

namespace talven::viewer {

// The picture viewer's main program: it lists the pictures named in the directory listing
// "TLV.PIC", asks for a name, shows that picture and comes back to the list until Esc.
class ViewerProgram {
 public:
  static constexpr std::string_view kListFileName = "TLV.PIC";
  static constexpr size_t kLongestName = 13;

  ViewerProgram(platform::Machine& machine, ViewerFiles& files);

  int Run();

  display::Surface& Surface() { return surface_; }
  GifDecoder& Decoder() { return decoder_; }
  uint8_t PromptKey = 0;
  std::string PictureName;

 private:
  void ViewingLoop();
  void ShowPictureList();
  void AskPictureName();
  void ShowReadError();
  // Ends the program with the run-time I/O error for the list file.
  [[noreturn]] void ListFileError(int dos_error);

  platform::Machine& machine_;
  display::Surface surface_;
  GifDecoder decoder_;
  ListFile picture_list_;
};

}  // namespace talven::viewer
