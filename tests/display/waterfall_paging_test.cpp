#include "display/waterfall_paging.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/main_program.h"
#include "support/scripted_frames.h"
#include "support/stepped_tone_source.h"
#include "support/test_machine.h"

namespace talven::display {
namespace {

using testing::RunToEnd;
using testing::ScriptedFrames;

constexpr int kWidth = platform::Video::kGraphicsWidth;

class WaterfallPagingTest : public ::testing::Test {
 protected:
  WaterfallPagingTest() {
    test.machine.SoundCard().AttachSource(std::make_unique<testing::SteppedToneSource>());
  }

  const uint8_t* Page(int page) { return test.machine.Screen().PagePixels(page); }
  int VisiblePage() { return test.machine.Screen().VisiblePage(); }
  // Screen rows y1..y2 of a page, for comparing what moved with where it came from.
  std::vector<uint8_t> Rows(int page, int y1, int y2) {
    return std::vector<uint8_t>(Page(page) + y1 * kWidth, Page(page) + (y2 + 1) * kWidth);
  }
  bool RowsBlack(int page, int y1, int y2) {
    const std::vector<uint8_t> rows = Rows(page, y1, y2);
    return std::all_of(rows.begin(), rows.end(), [](uint8_t colour) { return colour == 0; });
  }

  // Watches every page change: the shown page must hold the old page's rows 10..288 (screen 70..348,
  // as they were one frame before) at rows 0..278, row 289 just drawn at 279, and an empty strip below.
  void CheckEveryPageChange(core::MainProgram& program) {
    frames.at_end = [this, &program](int frame, const core::FrameReport&) {
      if (on_frame_end) on_frame_end(frame);
      const WaterfallPaging& paging = program.Paging();
      EXPECT_EQ(paging.BandImagesObtained(), paging.BandImagesReleased()) << "frame " << frame;
      EXPECT_LE(paging.BandBottom(), paging.BottomRow() + paging.BandHeight()) << "frame " << frame;
      const int visible = VisiblePage();
      if (paging.FlipCount() > last_flip_count) {
        change_frames.push_back(frame);
        EXPECT_EQ(Rows(visible, 60, 338), previous_drawing_page) << "frame " << frame;
        EXPECT_FALSE(RowsBlack(visible, 339, 339)) << "frame " << frame;
        EXPECT_TRUE(RowsBlack(visible, 340, 349)) << "frame " << frame;
        EXPECT_NE(visible, last_visible) << "frame " << frame;
        EXPECT_TRUE(RowsBlack(last_visible, 340, 349)) << "frame " << frame;
      }
      last_flip_count = paging.FlipCount();
      last_visible = visible;
      // The next frame draws the bottom row and changes the pages.
      if (paging.CurrentRow() == paging.BottomRow()) previous_drawing_page = Rows(visible, 70, 348);
    };
  }

  testing::TestMachine test;
  ScriptedFrames frames;
  std::function<void(int)> on_frame_end;
  std::vector<int> change_frames;
  int last_visible = 0;
  int last_flip_count = 0;
  std::vector<uint8_t> previous_drawing_page;
};

TEST_F(WaterfallPagingTest, PagesChangeWhenRow289IsDrawnThenEveryTenFrames) {
  core::MainProgram program(test.machine, &frames);
  frames.quit_after_frames = 330;
  CheckEveryPageChange(program);
  std::vector<int> rows_after_change;
  on_frame_end = [&](int frame) {
    if (frame == 289 || frame == 290) rows_after_change.push_back(program.Paging().CurrentRow());
  };
  EXPECT_EQ(RunToEnd(program), 0);
  EXPECT_EQ(change_frames, (std::vector<int>{289, 299, 309, 319, 329}));
  // The frame after a change draws row 280 of the new page.
  EXPECT_EQ(rows_after_change, (std::vector<int>{280, 281}));
  EXPECT_EQ(program.Paging().FlipCount(), 5);
  EXPECT_EQ(VisiblePage(), 1);
}

TEST_F(WaterfallPagingTest, BothPagesKeepTheSameTopAreaAcrossAChange) {
  core::MainProgram program(test.machine, &frames);
  frames.quit_after_frames = 290;
  EXPECT_EQ(RunToEnd(program), 0);
  // The title, help lines and axis; the status values and the VU bars and numbers are rewritten each
  // frame on the drawing page only.
  for (int page : {0, 1}) {
    for (int y = 0; y < 60; ++y) {
      for (int x = 0; x < 480; ++x) {
        const bool gain_box = x >= 380 && x <= 425 && y >= 35 && y <= 43;
        const bool vu_meter = x <= 105 && y <= 28;
        if (!gain_box && !vu_meter && Page(page)[y * kWidth + x] != Page(0)[y * kWidth + x]) {
          ADD_FAILURE() << "page " << page << " differs at " << x << "," << y;
          return;
        }
      }
    }
  }
  EXPECT_EQ(Rows(0, 45, 59), Rows(1, 45, 59));
}

TEST_F(WaterfallPagingTest, AltXInAPageChangeFrameEndsAfterTheChange) {
  core::MainProgram program(test.machine, &frames);
  frames.quit_after_frames = 1000;
  int last_frame = -1;
  int shown_at_end = -1;
  frames.at_start = [&](int frame) {
    if (frame == 289) test.machine.Keys().PushExtended(platform::scan::kAltX);
  };
  frames.at_end = [&](int frame, const core::FrameReport&) {
    last_frame = frame;
    shown_at_end = VisiblePage();
  };
  EXPECT_EQ(RunToEnd(program), 0);
  EXPECT_EQ(last_frame, 289);
  EXPECT_EQ(shown_at_end, 1);
  EXPECT_EQ(program.Paging().FlipCount(), 1);
  EXPECT_EQ(test.machine.Screen().CurrentMode(), platform::Video::Mode::kText);
  EXPECT_TRUE(test.machine.Dma().Masked());
}

TEST_F(WaterfallPagingTest, AThousandFramesHoldNoBandImageBetweenFramesAndNeverBeep) {
  core::MainProgram program(test.machine, &frames);
  frames.quit_after_frames = 1000;
  CheckEveryPageChange(program);
  EXPECT_EQ(RunToEnd(program), 0);
  // One band in each frame from row 280 on: frames 280..999.
  EXPECT_EQ(program.Paging().BandImagesObtained(), 720);
  EXPECT_EQ(program.Paging().BandImagesReleased(), 720);
  EXPECT_EQ(change_frames.size(), 72u);
  EXPECT_TRUE(test.host.SpeakerEvents().empty() ||
              std::all_of(test.host.SpeakerEvents().begin(), test.host.SpeakerEvents().end(),
                          [](const auto& event) { return event.frequency_hz == 0; }));
}

TEST_F(WaterfallPagingTest, F5InABandSequenceStartsTheSequenceAgain) {
  core::MainProgram program(test.machine, &frames);
  frames.quit_after_frames = 340;
  CheckEveryPageChange(program);
  // Frame 285 copies no band (its row becomes 279); frames 286..295 draw rows 280..289 and copy bands
  // 1..10 afresh. In steady operation, frame 318 draws row 282 before F5.
  frames.at_start = [&](int frame) {
    if (frame == 285 || frame == 318) test.machine.Keys().PushExtended(platform::scan::kF5);
  };
  std::vector<int> bands_at_change;
  on_frame_end = [&](int frame) {
    if (frame == 295) bands_at_change.push_back(program.Paging().BandImagesObtained());
  };
  EXPECT_EQ(RunToEnd(program), 0);
  EXPECT_EQ(change_frames, (std::vector<int>{295, 305, 315, 328, 338}));
  EXPECT_EQ(bands_at_change, (std::vector<int>{5 + 10}));
}

TEST_F(WaterfallPagingTest, BandsPastTheTenthAreNotCopied) {
  core::MainProgram program(test.machine, &frames);
  frames.quit_after_frames = 1;
  frames.at_end = [&](int, const core::FrameReport&) {
    for (int band = 0; band < 12; ++band) program.Paging().CopyNextBand();
  };
  EXPECT_EQ(RunToEnd(program), 0);
  EXPECT_EQ(program.Paging().BandImagesObtained(), 10);
}

TEST_F(WaterfallPagingTest, ClearingOnPage1StartsAgainOnPage0WithTheFirstChangeToPage1) {
  core::MainProgram program(test.machine, &frames);
  frames.quit_after_frames = 600;
  CheckEveryPageChange(program);
  frames.at_start = [&](int frame) {
    if (frame == 295) test.machine.Keys().PushAscii('c');
  };
  std::vector<int> shown;
  on_frame_end = [&](int frame) {
    if (frame == 295 || frame == 585) shown.push_back(VisiblePage());
  };
  EXPECT_EQ(RunToEnd(program), 0);
  EXPECT_EQ(shown, (std::vector<int>{0, 1}));
  // The clear leaves row -1; frame 296 draws row 0, so row 289 comes in frame 585.
  EXPECT_EQ(change_frames, (std::vector<int>{289, 585, 595}));
}

// The 640x480 geometry, put in place directly: one page, no band copies, the save offer at row 419.
class HiResPagingTest : public WaterfallPagingTest {
 protected:
  // A full 640x480 waterfall offers the image save; Esc at its prompt saves nothing.
  HiResPagingTest() {
    test.host.OnInputStarved([this] { test.machine.Keys().PushAscii(kEscapeKey); });
  }
  static constexpr uint8_t kEscapeKey = 27;

  // The mode and a fresh waterfall in it, from row 0, through the paging's one restart.
  void SwitchToHiRes(core::MainProgram& program) {
    program.Surface().SetDisplayMode(Surface::kMode640x480);
    program.Layout().SetHiResMode(true);
    program.Paging().RestartWaterfall({.current_row = 0,
                                       .hide_pointer_first = false,
                                       .show_pointer_after = false,
                                       .waterfall_viewport = true,
                                       .vu_meter = std::nullopt});
  }
};

TEST_F(HiResPagingTest, FullWaterfallRestartsAtTheTopWithoutBandCopies) {
  core::MainProgram program(test.machine, &frames);
  frames.quit_after_frames = 424;
  std::vector<int> rows;
  bool row_418_drawn = false;
  // After the switch, frame f draws row f - 1: row 419 in frame 420, which restarts the waterfall.
  frames.at_end = [&](int frame, const core::FrameReport&) {
    if (frame == 0) SwitchToHiRes(program);
    if (frame == 419) row_418_drawn = !RowsBlack(0, 478, 478);
    if (frame == 420) {
      EXPECT_TRUE(RowsBlack(0, 60, 479));  // cleared by the restart
      EXPECT_FALSE(RowsBlack(0, 0, 45));   // the top area drawn again
    }
    if (frame == 421) {
      EXPECT_TRUE(RowsBlack(0, 60, 60));  // row 0 stays black
      EXPECT_FALSE(RowsBlack(0, 61, 61));
    }
    if (frame >= 418) rows.push_back(program.Paging().CurrentRow());
  };
  EXPECT_EQ(RunToEnd(program), 0);
  EXPECT_TRUE(row_418_drawn);
  EXPECT_EQ(rows, (std::vector<int>{418, 419, 1, 2, 3, 4}));
  EXPECT_EQ(program.Paging().BandImagesObtained(), 0);
  EXPECT_EQ(program.Paging().BottomRow(), 419);
  EXPECT_EQ(VisiblePage(), 0);
}

TEST_F(HiResPagingTest, F5MovesToRow415SoThePageIsFullFourFramesLater) {
  core::MainProgram program(test.machine, &frames);
  frames.quit_after_frames = 12;
  std::vector<int> rows;
  frames.at_start = [&](int frame) {
    if (frame == 5) test.machine.Keys().PushExtended(platform::scan::kF5);
  };
  frames.at_end = [&](int frame, const core::FrameReport&) {
    if (frame == 0) SwitchToHiRes(program);
    rows.push_back(program.Paging().CurrentRow());
  };
  EXPECT_EQ(RunToEnd(program), 0);
  // Frame 5 draws row 4 and moves to 415; frames 6..8 draw 416..418, frame 9 draws 419 and restarts.
  EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 3, 4, 416, 417, 418, 419, 1, 2, 3}));
}

}  // namespace
}  // namespace talven::display
