#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "display/alerts.h"
#include "display/screen_layout.h"
#include "display/surface/surface.h"
#include "export/gif_encoder.h"
#include "platform/machine/machine.h"
#include "pointer/pointer.h"

namespace talven::image_export {

// What a save does besides writing the whole screen to its file.
struct SaveOptions {
  // The date stamp written into the top area first, so that the file carries it; it stays on screen.
  bool date_stamp = false;
  // A failed save shown on screen: the message, the 2-second tone and the 15-second wait.
  bool report_failure = false;
  GifOptions gif;
};

// The image save: the whole screen as a GIF file, by a name given (`Save`), or by the name typed at
// the prompt in the top area with the date stamp and the report of a failure (`SaveScreen`, F7).
class ImageSave {
 public:
  static constexpr int kPromptX = 263;  // the name field's left edge; the prompt starts 112 further left
  static constexpr int kPromptY = 23;
  static constexpr std::size_t kNameLength = 8;
  static constexpr std::string_view kPromptText = "     File Name:________ (ESC to abort)";
  static constexpr std::string_view kEmptyField = ":________";
  static constexpr std::string_view kFailureText = "---- Unable to Save Image!! ----";

  ImageSave(platform::Machine& machine, display::Surface& surface, display::ScreenLayout& layout,
            pointer::Pointer& pointer);

  // The GIF options of the saves the prompt starts: whether the files also carry the 16 display colours.
  void SetGifOptions(GifOptions options) { options_ = options; }

  // Saves the whole screen as NAME.gif in the current directory; true when the whole file was written.
  // A failed save leaves any older file of that name as it was. The encoder marks its progress on the
  // screen, so the caller redraws what it needs afterwards.
  bool Save(std::string_view name, const SaveOptions& options);

  // Reads a name of up to 8 keys at the prompt whose name field starts at (x, y); empty after Esc.
  std::string EnterFileName(int x, int y);
  // Prompts, then saves under the name typed with the date stamp and the failure report; Esc saves
  // nothing. The caller hides the pointer first and redraws the top area afterwards.
  void SaveScreen();
  // F7: the prompted save with the pointer hidden, then the top area redrawn and a line across the
  // waterfall at `current_row`, where it goes on.
  void SaveImageCommand(int16_t current_row);

 private:
  void ReportFailure();

  platform::Machine& machine_;
  display::Surface& surface_;
  display::ScreenLayout& layout_;
  pointer::Pointer& pointer_;
  GifOptions options_;
};

}  // namespace talven::image_export
