// What one grab costs the frame cycle, whose budget is a frame's 500 ms: the stamped copy of the
// screen with its PNG encoded in memory, and the whole grab (the picture and latest.png written with
// fsync and renamed, the pruning of a day's pictures kept, the page, and a program started on it) into
// a directory on the disk. Screens from a waterfall-like one to random colours, the worst case for
// the compression.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "display/surface/surface.h"
#include "grabber/grab_picture.h"
#include "grabber/grabber.h"
#include "grabber/picture_names.h"
#include "platform/host_link/program_exit.h"
#include "platform/video/video.h"
#include "support/scratch_directory.h"
#include "support/screen_patterns.h"

namespace {

using talven::display::Surface;
namespace grabber = talven::grabber;

enum Pattern { kWaterfallLike, kRandom };

struct Screen {
  talven::platform::Video video;
  talven::platform::ProcessExit program_exit;
  Surface surface{video, program_exit, [](std::string_view) {}};

  Screen(Pattern pattern, int mode) {
    surface.OpenGraphics();
    surface.SetDisplayMode(mode);
    const std::span<uint8_t> pixels(video.PagePixels(0), std::size_t{640} * video.Height());
    if (pattern == kWaterfallLike) {
      talven::testing::FillWaterfallLike(pixels, 640);
    } else {
      talven::testing::FillRandom(pixels);
    }
  }
};

void BM_StampedPicture(benchmark::State& state) {
  Screen screen(static_cast<Pattern>(state.range(0)), static_cast<int>(state.range(1)));
  grabber::GrabPicture picture(screen.program_exit);
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = picture.Take(screen.video, "Mar 1 2024 1010Z").size();
    if (bytes == 0) state.SkipWithError("no PNG");
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_StampedPicture)
    ->Args({kWaterfallLike, Surface::kMode640x350})
    ->Args({kRandom, Surface::kMode640x350})
    ->Args({kWaterfallLike, Surface::kMode640x480})
    ->Args({kRandom, Surface::kMode640x480})
    ->Unit(benchmark::kMillisecond);

// Every iteration is one frame at which a picture is due: the clock moves on by the period. The third
// argument is the days of pictures already there: with one, a day's are kept (--grab-keep 144); with
// more, every picture is kept, as a station without --grab-keep keeps a year of them, which the one
// reading of the directory lists and the page leaves at its last day.
void BM_WholeGrab(benchmark::State& state) {
  Screen screen(static_cast<Pattern>(state.range(0)), Surface::kMode640x350);
  talven::testing::ScratchDirectory scratch;
  constexpr int kPeriodMinutes = 10;
  constexpr int kPicturesADay = 144;
  const int present = static_cast<int>(state.range(2)) * kPicturesADay;
  const int kept = state.range(2) == 1 ? kPicturesADay : 0;              // 0: every picture kept
  grabber::UtcMicros now = 1'709'287'200LL * grabber::kMicrosPerSecond;  // 2024-03-01 10:00:00
  // The pictures already there, for the listing and the pruning.
  for (int i = 1; i <= present; ++i) {
    const std::string name = grabber::PictureName(now - i * kPeriodMinutes * grabber::kMicrosPerMinute);
    scratch.WriteFile(name, "picture");
  }
  grabber::GrabSettings settings;
  settings.directory = scratch.Path();
  settings.every_minutes = kPeriodMinutes;
  settings.keep = kept;
  if (state.range(1) != 0) settings.run_program = "/bin/true";
  grabber::AtomicFileWriter disk;
  std::string errors;
  grabber::Grabber grab(
      settings, [&now] { return now; }, screen.video, screen.program_exit, disk,
      [&errors](std::string_view line) { errors += std::string(line) + '\n'; });
  for (auto _ : state) {
    now += kPeriodMinutes * grabber::kMicrosPerMinute;
    grab.FrameEnded();
  }
  grab.Finish();
  if (!errors.empty()) state.SkipWithError(errors.c_str());
  state.counters["kept"] = static_cast<double>(grabber::KeptPictures(scratch.Path()).size());
}
BENCHMARK(BM_WholeGrab)
    ->Args({kWaterfallLike, 0, 1})
    ->Args({kRandom, 0, 1})
    ->Args({kWaterfallLike, 1, 1})
    ->Args({kWaterfallLike, 0, 365})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
