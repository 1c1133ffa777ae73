#pragma once
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "grabber/file_writer.h"
#include "grabber/grab_picture.h"
#include "grabber/grab_schedule.h"
#include "grabber/grab_settings.h"
#include "grabber/picture_pruning.h"
#include "grabber/program_runner.h"
#include "grabber/report_line.h"
#include "grabber/utc_time.h"
#include "platform/host_link/program_exit.h"
#include "platform/video/video.h"

namespace talven::grabber {

// The unattended grabber: at every multiple of the period in UTC it saves the visible screen, with
// its time stamped on the picture only, as DIR/YYYYMMDD-HHMMZ.png and DIR/latest.png, keeps the
// newest pictures, rewrites DIR/index.html and hands the picture to the program given. A file that
// cannot be written is one line; the older files stay as they were and the next picture tries again.
// The caller holds the directory's lock (DirectoryLock) for as long as the grabber lives.
class Grabber {
 public:
  Grabber(const GrabSettings& settings, UtcClock clock, const platform::Video& screen,
          platform::ProgramExit& program_exit, FileWriter& writer, ReportLine report);

  // At the end of every frame: takes the picture that is due, if one is, and looks in on the run
  // of the program.
  void FrameEnded();
  // When the program ends: stops the run still going (within the grace) and drops the waiting one;
  // a picture beyond the number kept that was spared for them goes.
  void Finish();

  // The stamp written into a picture taken at `time`: "Mar 1 2024 1010Z".
  static std::string StampText(UtcMicros time);

 private:
  void Grab(UtcMicros due, UtcMicros now);
  bool Write(const std::filesystem::path& path, std::span<const uint8_t> bytes);
  // Never removed: the picture just written, the one latest.png or the page shows, one handed to the
  // program.
  bool Protected(const std::string& name, const std::string& written) const;

  GrabSettings settings_;
  UtcClock clock_;
  const platform::Video& screen_;
  FileWriter& writer_;
  ReportLine report_;
  GrabSchedule schedule_;
  GrabPicture picture_;
  std::optional<ProgramRunner> runner_;
  PicturePruning pruning_;
  std::string latest_shows_;           // the picture latest.png holds, as far as this program knows
  std::string page_shows_;             // the picture index.html shows
  std::optional<UtcMicros> last_due_;  // the time of the newest picture written
  std::string last_written_;           // its name
};

}  // namespace talven::grabber
