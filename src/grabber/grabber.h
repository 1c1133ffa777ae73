#pragma once
#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "grabber/file_writer.h"
#include "grabber/grab_picture.h"
#include "grabber/grab_schedule.h"
#include "grabber/grab_settings.h"
#include "grabber/program_runner.h"
#include "grabber/utc_time.h"
#include "platform/host_link/program_exit.h"
#include "platform/video/video.h"

namespace talven::grabber {

// The unattended grabber: at every multiple of the period in UTC it saves the visible screen, with
// its time stamped on the picture only, as DIR/YYYYMMDD-HHMMZ.png and DIR/latest.png, keeps the
// newest pictures, rewrites DIR/index.html and hands the picture to the program given. A file that
// cannot be written is one line on the error stream; the older files stay as they were and the next
// picture tries again.
class Grabber {
 public:
  Grabber(const GrabSettings& settings, UtcClock clock, const platform::Video& screen,
          platform::ProgramExit& program_exit, FileWriter& writer, std::ostream& errors);

  // At the end of every frame: takes the picture that is due, if one is, and looks in on the runs
  // of the program.
  void FrameEnded();
  // When the program ends: waits for the runs still going, each until its time limit at most.
  void Finish();

  // The stamp written into a picture taken at `time`: "Mar 1 2024 1010Z".
  static std::string StampText(UtcMicros time);

 private:
  void Grab(UtcMicros due, UtcMicros now);
  bool Write(const std::filesystem::path& path, std::span<const uint8_t> bytes);
  // Removes the oldest pictures beyond the number kept; returns the names that stay, newest first.
  std::vector<std::string> Prune();

  GrabSettings settings_;
  UtcClock clock_;
  const platform::Video& screen_;
  FileWriter& writer_;
  std::ostream& errors_;
  GrabSchedule schedule_;
  GrabPicture picture_;
  std::optional<ProgramRunner> runner_;
};

}  // namespace talven::grabber
