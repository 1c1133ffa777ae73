/*
 * Changes single pixels on a real Video page and checks what PageChanges reports from one Refresh
 * to the next. A Refresh answers either that everything was rendered or with a list of row runs,
 * and the first one is whole, so both tests call it once for a baseline before they change
 * anything. Shown is then held against RenderVisible, a render from scratch, which catches rows
 * that a partial update left stale.
 */
#include "host/sdl/page_changes.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/video/frame_render.h"
#include "platform/video/video.h"

namespace talven::host {
namespace {

constexpr int kWidth = platform::Video::kGraphicsWidth;
constexpr int kHeight = 350;

// A run ends one row past its last changed row, so row 100 alone gives {100, 101}.
std::vector<std::pair<int, int>> Runs(const PageChanges::Update& update) {
  std::vector<std::pair<int, int>> runs;
  for (const RowRun& run : *update.runs) runs.emplace_back(run.first_row, run.end_row);
  return runs;
}

// Only the rows whose colours changed are rendered and reported, near ones as one run; what is shown
// is always the page as a whole render makes it.
TEST(PageChanges, ReportsTheRowsThatChangedAndShowsWhatAWholeRenderShows) {
  struct Case {
    const char* what;
    std::vector<int> rows;  // rows given a new colour
    std::vector<std::pair<int, int>> runs;
  };
  // The 18 is 14 + kRunGapRows worked out for a gap of 4; changing that constant means changing
  // the literal runs too.
  const std::vector<Case> cases = {
      {"nothing", {}, {}},
      {"one row", {100}, {{100, 101}}},
      {"rows a few apart: one run", {10, 13}, {{10, 14}}},
      {"rows further apart: two runs", {10, 14 + PageChanges::kRunGapRows}, {{10, 11}, {18, 19}}},
      {"the last row", {kHeight - 1}, {{kHeight - 1, kHeight}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::Video video;
    video.SetGraphicsMode(kHeight, 2);
    PageChanges changes;
    EXPECT_TRUE(changes.Refresh(video).whole);
    for (const int row : c.rows) video.PagePixels(0)[row * kWidth + 5] = 12;
    const PageChanges::Update update = changes.Refresh(video);
    EXPECT_FALSE(update.whole);
    EXPECT_EQ(Runs(update), c.runs);
    EXPECT_EQ(changes.Shown().pixels, platform::RenderVisible(video).pixels);
  }
}

TEST(PageChanges, APageSwitchTextModeOrForgettingRendersEverything) {
  platform::Video video;
  video.SetGraphicsMode(kHeight, 2);
  PageChanges changes;
  changes.Refresh(video);
  EXPECT_FALSE(changes.Refresh(video).whole);
  video.SetVisiblePage(1);
  EXPECT_TRUE(changes.Refresh(video).whole);
  changes.Forget();
  EXPECT_TRUE(changes.Refresh(video).whole);
  video.SetTextMode();
  EXPECT_TRUE(changes.Refresh(video).whole);
  // Text mode is whole on this refresh too, although nothing changed since the one before.
  EXPECT_TRUE(changes.Refresh(video).whole);
  EXPECT_EQ(changes.Shown().pixels, platform::RenderVisible(video).pixels);
}

}  // namespace
}  // namespace talven::host
