#pragma once
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace talven::platform {

// The display adapter's memory: the 80x25 colour text screen and the 16-colour graphics pages.
// The graphics surface draws into the pages; the host shows whichever mode is active.
class Video {
 public:
  static constexpr int kTextColumns = 80;
  static constexpr int kTextRows = 25;
  static constexpr int kGraphicsWidth = 640;
  static constexpr uint8_t kTextAttribute = 0x07;  // light grey on black
  // The heights of the two graphics modes, the one source of them for every folder.
  static constexpr int kHeight640x350 = 350;
  static constexpr int kHeight640x480 = 480;
  static constexpr int kEgaLargestHeight = kHeight640x350;  // an EGA display has no 640x480 mode

  enum class Mode { kText, kGraphics };

  struct TextCell {
    uint8_t character = ' ';
    uint8_t attribute = kTextAttribute;
  };

  // Whether a graphics display exists at all (false when no window can be opened).
  void SetGraphicsAvailable(bool available) { graphics_available_ = available; }
  bool GraphicsAvailable() const { return graphics_available_; }
  // The tallest graphics mode the display offers (480 on VGA, 350 on EGA).
  void SetLargestGraphicsHeight(int height) { largest_graphics_height_ = height; }
  int LargestGraphicsHeight() const { return largest_graphics_height_; }

  // Video mode 3: clears the text screen and homes the cursor.
  void SetTextMode();
  // A 640-wide graphics mode with the given height and page count; all pages cleared to colour 0.
  void SetGraphicsMode(int height, int page_count);

  Mode CurrentMode() const { return mode_; }
  int Height() const { return height_; }
  int PageCount() const { return static_cast<int>(pages_.size()); }

  // Pixels of a page, one colour number (0..15) per byte, row-major, 640 per row.
  uint8_t* PagePixels(int page) { return pages_[static_cast<size_t>(page)].data(); }
  const uint8_t* PagePixels(int page) const { return pages_[static_cast<size_t>(page)].data(); }
  void SetVisiblePage(int page);
  int VisiblePage() const { return visible_page_; }

  // Text screen.
  void ClearText();
  void WriteTextLine(std::string_view line);  // at the cursor, then a new line; scrolls at the bottom
  const TextCell& CellAt(int column, int row) const {
    return text_[static_cast<size_t>(row * kTextColumns + column)];
  }

  // Anything that changes what is shown bumps this, so hosts present only after a change.
  void MarkChanged() { ++change_count_; }
  uint64_t ChangeCount() const { return change_count_; }

 private:
  void NewLine();

  bool graphics_available_ = true;
  int largest_graphics_height_ = kHeight640x480;
  Mode mode_ = Mode::kText;
  int height_ = 0;
  int visible_page_ = 0;
  std::vector<std::vector<uint8_t>> pages_;
  std::array<TextCell, kTextColumns * kTextRows> text_{};
  int cursor_column_ = 0;
  int cursor_row_ = 0;
  uint64_t change_count_ = 0;
};

// The standard 16-colour EGA/VGA palette as 0xRRGGBB.
inline constexpr std::array<uint32_t, 16> kStandardPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

}  // namespace talven::platform
