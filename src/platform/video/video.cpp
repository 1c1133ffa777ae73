/*
 * Keeps the text screen and graphics pages, and bumps the change count whenever the picture may
 * differ.
 */
#include "platform/video/video.h"

#include <algorithm>

namespace talven::platform {

void Video::SetTextMode() {
  mode_ = Mode::kText;
  ClearText();
}

void Video::SetGraphicsMode(int height, int page_count) {
  mode_ = Mode::kGraphics;
  height_ = height;
  // The page buffers are replaced, so a pointer taken earlier from PagePixels must be fetched
  // again.
  pages_.assign(static_cast<size_t>(page_count),
                std::vector<uint8_t>(static_cast<size_t>(kGraphicsWidth * height), 0));
  visible_page_ = 0;
  MarkChanged();
}

void Video::SetVisiblePage(int page) {
  if (page != visible_page_) {
    visible_page_ = page;
    MarkChanged();
  }
}

void Video::ClearText() {
  text_.fill(TextCell{});
  cursor_column_ = 0;
  cursor_row_ = 0;
  MarkChanged();
}

void Video::WriteTextLine(std::string_view line) {
  for (char character : line) {
    // Wrapping waits for a further character, so exactly 80 characters from column 0 fill one row
    // and leave no blank one.
    if (cursor_column_ == kTextColumns) NewLine();
    text_[static_cast<size_t>(cursor_row_ * kTextColumns + cursor_column_)] =
        TextCell{static_cast<uint8_t>(character), kTextAttribute};
    ++cursor_column_;
  }
  NewLine();
  MarkChanged();
}

void Video::NewLine() {
  cursor_column_ = 0;
  if (cursor_row_ + 1 < kTextRows) {
    ++cursor_row_;
    return;
  }
  // Moving forwards is correct for this overlap because the destination lies before the source.
  std::move(text_.begin() + kTextColumns, text_.end(), text_.begin());
  std::fill(text_.end() - kTextColumns, text_.end(), TextCell{});
}

}  // namespace talven::platform
