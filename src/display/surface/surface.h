#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/host_link/program_exit.h"
#include "platform/video/video.h"

namespace talven::display {

// Writes one line where the program's messages go (standard output and the text screen).
using LineWriter = std::function<void(std::string_view)>;

// The 16-colour paged graphics library both programs draw through: one current window, colour, fill,
// font and point, drawing into the draw page of platform::Video.
class Surface {
 public:
  // GraphicsStatus values.
  static constexpr int kStatusOk = 0;
  static constexpr int kStatusNotInitialised = -1;
  static constexpr int kStatusNotDetected = -2;
  static constexpr int kStatusInvalidMode = -10;
  static constexpr int kStatusError = -11;

  // Display modes.
  static constexpr int kMode640x350 = 1;  // pages 0 and 1
  static constexpr int kMode640x480 = 2;  // page 0

  static constexpr int kHighestColour = 15;
  static constexpr int kFillEmpty = 0;  // filled with colour 0
  static constexpr int kFillSolid = 1;

  // SetTextFont fonts.
  static constexpr int kFont8x8 = 0;
  static constexpr int kFontTriplex = 1;
  static constexpr int kFontSmall = 2;
  static constexpr int kDirectionHorizontal = 0;

  // WriteImage modes.
  static constexpr int kImageCopy = 0;
  static constexpr int kImageXor = 1;
  static constexpr int kImageOr = 2;
  static constexpr int kImageAnd = 3;
  static constexpr int kImageNot = 4;
  static constexpr size_t kImageHeaderBytes = 4;  // 16-bit width - 1, 16-bit height - 1, little-endian

  static constexpr std::string_view kNotInitialisedMessage = "Graphics not initialized";

  Surface(platform::Video& video, platform::ProgramExit& program_exit, LineWriter write_line);

  // Library state.
  // The outcome of the last operation: kStatusOk, or why it was refused.
  int GraphicsStatus() const { return status_; }
  // Autodetects the display and enters its largest mode; without a display the status goes below 0.
  void OpenGraphics();
  void SetDisplayMode(int mode);
  int GetDisplayMode() const { return mode_; }
  void LeaveGraphicsMode();
  void CloseGraphics();
  int LargestX() const { return platform::Video::kGraphicsWidth - 1; }
  int LargestY() const { return ModeHeight(mode_) - 1; }

  // Window, pages, clearing.
  void SetDrawingWindow(int x1, int y1, int x2, int y2, bool clip);
  // The window in force, in screen coordinates, with its clip flag: what a caller that draws in screen
  // coordinates puts back afterwards.
  struct DrawingWindow {
    int x1, y1, x2, y2;
    bool clip;
  };
  DrawingWindow CurrentDrawingWindow() const {
    return {window_.left, window_.top, window_.right, window_.bottom, window_clips_};
  }
  void ClearScreen();
  void ClearDrawingWindow();
  void SetDrawPage(int page);
  void SetShowPage(int page);

  // Colours and shapes; coordinates are relative to the window.
  void SetDrawColour(int colour) { draw_colour_ = ColourOf(colour); }
  int DrawColour() const { return draw_colour_; }
  int HighestColour() const { return kHighestColour; }
  void SetPixel(int x, int y, int colour);
  // Inline: the GIF encoder reads every pixel of the screen through it.
  int ReadPixel(int x, int y) {
    if (!Drawable()) return 0;
    const int screen_x = x + window_.left;
    const int screen_y = y + window_.top;
    if (!ScreenRect().Contains(screen_x, screen_y)) return 0;
    return DrawPixels()[Offset(screen_x, screen_y)];
  }
  // SetPixel for each colour in turn, from (x, y) rightwards: one clip and one copy for a whole run.
  void SetPixelRun(int x, int y, std::span<const uint8_t> colours);
  // The pixels from (x, y) rightwards into `out`, each the value ReadPixel gives: one status check
  // for the whole run instead of one per pixel.
  void ReadPixelRow(int x, int y, std::span<uint8_t> out) {
    std::fill(out.begin(), out.end(), uint8_t{0});
    if (!Drawable()) return;
    const int screen_x = x + window_.left;
    const int screen_y = y + window_.top;
    if (screen_y < 0 || screen_y > LargestY()) return;
    const int count = static_cast<int>(out.size());
    const int first = std::max(screen_x, 0);
    const int last = std::min(screen_x + count - 1, LargestX());
    if (first > last) return;
    std::copy_n(DrawPixels() + Offset(first, screen_y), last - first + 1, out.begin() + (first - screen_x));
  }
  void DrawLine(int x1, int y1, int x2, int y2);
  void DrawRectangle(int x1, int y1, int x2, int y2);
  void SetFill(int pattern, int colour);
  void FillBox(int x1, int y1, int x2, int y2);

  // Current point and text.
  void SetCurrentPoint(int x, int y) {
    current_x_ = x;
    current_y_ = y;
  }
  int CurrentX() const { return current_x_; }
  int CurrentY() const { return current_y_; }
  void WriteText(std::string_view text);
  void WriteTextAt(int x, int y, std::string_view text);
  void SetTextFont(int font, int direction, int size);
  int TextWidth(std::string_view text) const;

  // Images: header, then per row 4 colour planes (bit 0 first) of ceil(columns / 8) bytes, MSB leftmost.
  static size_t ImageBufferSize(int x1, int y1, int x2, int y2);
  void ReadImage(int x1, int y1, int x2, int y2, std::span<uint8_t> buffer);
  void WriteImage(int x, int y, std::span<const uint8_t> buffer, int mode);

 private:
  struct Rect {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;
    bool Contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
  };

  static constexpr int kHeight640x350 = platform::Video::kHeight640x350;
  static constexpr int kHeight640x480 = platform::Video::kHeight640x480;
  static int ModeHeight(int mode) { return mode == kMode640x480 ? kHeight640x480 : kHeight640x350; }
  static int ModePages(int mode);
  static uint8_t ColourOf(int colour) { return static_cast<uint8_t>(colour & kHighestColour); }
  // Coordinates are 16-bit in this library; wider values are held at its limits.
  static int ClampCoordinate(int value) { return std::clamp(value, INT16_MIN, INT16_MAX); }
  // Where screen pixel (x, y) lies in a page.
  static ptrdiff_t Offset(int x, int y) { return ptrdiff_t{y} * platform::Video::kGraphicsWidth + x; }

  // Whether pixels may be touched now. Before the graphics are opened this ends the program. Every
  // operation starts from a good status, so GraphicsStatus tells about the last one, not an earlier
  // refusal.
  bool Drawable() {
    if (!initialised_) return ReportNotInitialised();
    status_ = kStatusOk;
    return graphics_shown_ && video_.CurrentMode() == platform::Video::Mode::kGraphics;
  }
  bool ReportNotInitialised();
  void EnterMode(int mode);
  Rect ScreenRect() const { return Rect{0, 0, LargestX(), LargestY()}; }
  uint8_t* DrawPixels() { return video_.PagePixels(draw_page_); }
  void FillRect(const Rect& rect, uint8_t colour);
  void PlotLine(int x1, int y1, int x2, int y2);      // screen coordinates, clipped
  int DrawText(int x, int y, std::string_view text);  // screen coordinates; returns the width
  int DrawBitmapText(int x, int y, std::string_view text);
  int DrawStrokeText(int x, int y, std::string_view text);

  platform::Video& video_;
  platform::ProgramExit& program_exit_;
  LineWriter write_line_;

  int status_ = kStatusOk;
  bool initialised_ = false;
  bool graphics_shown_ = false;
  bool ending_ = false;
  int mode_ = kMode640x350;
  int draw_page_ = 0;
  Rect window_;
  Rect clip_;  // the window with clipping on, else the screen; always inside the screen
  bool window_clips_ = true;
  uint8_t draw_colour_ = kHighestColour;
  int fill_pattern_ = kFillSolid;
  uint8_t fill_colour_ = kHighestColour;
  int font_ = kFont8x8;
  int font_size_ = 1;
  int current_x_ = 0;
  int current_y_ = 0;
  std::vector<uint8_t> row_scratch_;  // one image row as colour numbers, kept to avoid reallocation
};

}  // namespace talven::display
