/*
 * Saves the whole screen as a GIF, under a name the caller passes or one typed at a prompt drawn
 * on the screen itself. The prompted path goes from reading keys, past a check for an empty name,
 * to the date stamp, the encoder and, on failure, a message with a tone and a wait. These steps
 * share the surface's current window and colour, so their order matters. The encoder reads the
 * screen, so whatever the file should show has to be drawn before it starts.
 */
#include "export/image_save.h"

#include <algorithm>

#include "display/surface/date_stamp.h"
#include "display/waterfall_geometry.h"

namespace talven::image_export {

namespace {

constexpr uint8_t kEnter = 13;
constexpr uint8_t kEscape = 27;
constexpr uint8_t kBackspace = 8;
constexpr int kPromptColour = 15;
constexpr int kTextColour = 14;
constexpr int kContinueLineColour = 7;
// The prompt text has 14 characters before the colon of its name field; at 8 pixels each that is
// 112, so the colon lands on x.
constexpr int kPromptLeftOffset = 112;
constexpr int kPromptRightOffset = 192;
// Room for the colon and eight characters of 8 pixels each.
constexpr int kFieldRightOffset = 72;
constexpr int kHintLeftOffset = 80;
constexpr int kLineHeight = 8;
constexpr int kStampX = 35;
constexpr int kStampY = 45;
constexpr int kFailureLeft = 191;
constexpr int kFailureRight = 455;
constexpr int kFailureTextX = 9;
constexpr int kFailureWaitMs = 15000;
constexpr int16_t kBackground = 0;
constexpr int16_t kBitsPerPixel = 4;
constexpr std::string_view kExtension = ".gif";

uint8_t UpperCase(uint8_t key) {
  return key >= 'a' && key <= 'z' ? static_cast<uint8_t>(key - 'a' + 'A') : key;
}

}  // namespace

ImageSave::ImageSave(platform::Machine& machine, display::Surface& surface, display::ScreenLayout& layout,
                     pointer::Pointer& pointer)
    : machine_(machine), surface_(surface), layout_(layout), pointer_(pointer) {}

std::string ImageSave::EnterFileName(int x, int y) {
  surface_.SetDrawColour(kPromptColour);
  surface_.SetDrawingWindow(x - kPromptLeftOffset, y, x + kPromptRightOffset, y + kLineHeight, true);
  surface_.ClearDrawingWindow();
  surface_.WriteTextAt(0, 0, kPromptText);
  surface_.SetDrawingWindow(x, y, x + kFieldRightOffset, y + kLineHeight, true);

  std::string name;
  uint8_t key = 0;
  for (;;) {
    key = UpperCase(machine_.Keys().ReadKey());
    if (key == kEnter || key == kEscape) break;
    if (key == kBackspace) {
      if (!name.empty()) name.pop_back();
      // The shortened name is one character shorter than what is on screen, so the field is wiped
      // and its underscores put back before the name is written over them.
      surface_.ClearDrawingWindow();
      surface_.WriteTextAt(0, 0, kEmptyField);
    } else {
      // Each half of an extended key, its 0 and its scan code, counts as a key of its own.
      name.push_back(static_cast<char>(key));
      // The key is appended first and the name then cut, so a ninth key is dropped and the first
      // eight stay.
      name.resize(std::min(name.size(), kNameLength));
    }
    surface_.WriteTextAt(0, 0, ":" + name);
  }

  // The loop ends on Enter or Esc alone. Enter wipes just the hint and leaves the name visible;
  // Esc empties the name, which the caller takes as nothing to save, as it does Enter on an empty
  // field.
  if (key == kEnter) {
    surface_.SetDrawingWindow(x + kHintLeftOffset, y, x + kPromptRightOffset, y + kLineHeight, true);
    surface_.ClearDrawingWindow();
  } else {
    name.clear();
  }
  surface_.SetDrawColour(kTextColour);
  return name;
}

void ImageSave::SaveScreen() {
  const std::string name = EnterFileName(kPromptX, kPromptY);
  if (name.empty()) return;
  Save(name, {.date_stamp = true, .report_failure = true, .gif = options_});
}

bool ImageSave::Save(std::string_view name, const SaveOptions& options) {
  if (options.date_stamp) {
    const platform::DosDateTime date = machine_.Now();
    display::WriteDateStamp(surface_, kStampX, kStampY, display::kTopAreaBottom,
                            display::DateStampText(date.year, date.month, date.day));
  }

  GifEncoder encoder(surface_, machine_.Files(), machine_.Exit(), options.gif);
  const bool saved = encoder.WriteGif(std::string(name) + std::string(kExtension), 0, 0,
                                      static_cast<int16_t>(surface_.LargestX()),
                                      static_cast<int16_t>(surface_.LargestY()), kBackground, kBitsPerPixel);
  if (!saved && options.report_failure) ReportFailure();
  return saved;
}

// The message comes first, so the operator reads why the program stands still during the tone and
// the wait; the caller wipes it right after.
void ImageSave::ReportFailure() {
  surface_.SetDrawingWindow(kFailureLeft, kPromptY, kFailureRight, kPromptY + kLineHeight, true);
  surface_.ClearDrawingWindow();
  surface_.SetDrawColour(kPromptColour);
  surface_.WriteTextAt(kFailureTextX, 0, kFailureText);
  display::Alerts(machine_).LongBeep();
  machine_.DelayMs(kFailureWaitMs);
}

void ImageSave::SaveImageCommand(int16_t current_row) {
  pointer_.HidePointer();
  SaveScreen();
  // The window is still the name field after Esc, or the whole screen after an encode, so the top
  // viewport must be set before the clear, which would otherwise wipe the wrong area.
  layout_.SetTopViewport();
  surface_.ClearDrawingWindow();
  layout_.DrawTopArea();
  layout_.SetWaterfallViewport();
  surface_.SetDrawColour(kContinueLineColour);
  surface_.DrawLine(0, current_row, surface_.LargestX(), current_row);
  surface_.SetDrawColour(kTextColour);
  pointer_.ShowPointer();
}

}  // namespace talven::image_export
