#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "display/screen_layout.h"
#include "display/surface/surface.h"
#include "export/gif_encoder.h"
#include "platform/machine.h"
#include "pointer/pointer.h"

namespace talven::image_export {

// The image save: the file-name prompt in the top area, the date stamp, the GIF file of the whole
// screen and the report of a failed save.
class ImageSave {
 public:
  static constexpr int kPromptX = 263;  // the name field's left edge; the prompt starts 112 further left
  static constexpr int kPromptY = 23;
  static constexpr std::size_t kNameLength = 8;
  static constexpr std::array<std::string_view, 12> MonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  static constexpr std::string_view kPromptText = "     File Name:________ (ESC to abort)";
  static constexpr std::string_view kEmptyField = ":________";
  static constexpr std::string_view kFailureText = "---- Unable to Save Image!! ----";

  ImageSave(platform::Machine& machine, display::Surface& surface, display::ScreenLayout& layout,
            pointer::Pointer& pointer);

  // Whether the files also carry the 16 display colours.
  void SetGifOptions(GifOptions options) { options_ = options; }

  // Writes a date stamp at (x, y) of the top area as a save does, in the prompt's colour and the
  // font in force, on the surface given: the screen for a save, or a copy of it for a picture that
  // must leave the screen as it is.
  static void WriteStamp(display::Surface& surface, int x, int y, std::string_view stamp);

  // Reads a name of up to 8 keys at the prompt whose name field starts at (x, y); empty after Esc.
  std::string EnterFileName(int x, int y);
  // Prompts, stamps the date, saves the whole screen as NAME.gif and reports a failure. The caller
  // hides the pointer first and redraws the top area afterwards.
  void SaveScreen();
  // F7: the save with the pointer hidden, then the top area redrawn and the waterfall row given marked,
  // where the waterfall goes on.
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
