#pragma once
#include <deque>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "grabber/file_writer.h"
#include "grabber/picture_pruning.h"
#include "grabber/program_runner.h"
#include "station/analysis_plan.h"
#include "station/level_scale.h"
#include "station/noise_floor.h"
#include "station/period_grid.h"
#include "talgrab/history_keeping.h"
#include "talgrab/messages.h"
#include "talgrab/talgrab_settings.h"

namespace talven::talgrab {

// What becomes of a period that has ended: its picture DIR/YYYYMMDD-HHMMZ.png (or .jpg), named by the
// period's start, then DIR/latest.png, the pruning to --keep, DIR/index.html, the stack and the run of
// --run, each file written whole through the grabber's writer. A file that cannot be written is one
// line; the next period tries again. The pictures' level follows the noise from period to period
// (station::NoiseFloor), unless --db-floor fixes it; the floor and the stack's periods go on from the
// history file (HistoryKeeping), which each period published writes anew.
class PeriodPublisher {
 public:
  PeriodPublisher(const TalgrabSettings& settings, const station::AnalysisPlan& plan,
                  grabber::FileWriter& writer, std::ostream& errors);

  void Publish(const station::PeriodGrid& grid);
  // Looks in on the runs of --run; never waits.
  void Poll();
  // When the program ends: the runs still going, each until its limit at most.
  void Finish();

  // The picture's file name for the period starting at `start_utc_us`.
  std::string PictureFileName(int64_t start_utc_us) const;
  std::string LatestFileName() const;
  std::string StackFileName() const;

 private:
  bool Write(const std::string& name, const std::vector<uint8_t>& bytes);
  // A line of the grabber's, under talgrab's own option names.
  void Report(std::string_view grabber_line);
  // Never removed: the picture just written, the one the page shows, one handed to --run.
  bool Spared(const std::string& name, const std::string& written) const;
  // The stack, in the newest period's colours: the same power is the same colour in both pictures.
  void Stack(const station::PeriodGrid& grid, const station::LevelScale& scale);
  void TakeUpHistory(int64_t first_start_us);

  TalgrabSettings settings_;
  station::AnalysisPlan plan_;
  station::NoiseFloor noise_floor_;
  grabber::FileWriter& writer_;
  std::ostream& errors_;
  HistoryKeeping history_;
  std::optional<grabber::ProgramRunner> runner_;
  grabber::PicturePruning pruning_;
  std::optional<int64_t> last_start_us_;  // the newest picture written: its period's start
  std::string last_written_;              // and its name
  std::string page_shows_;
  // The mean power of the last periods, for the stack: one grid each, newest last.
  std::deque<station::PeriodGrid> stacked_;
};

}  // namespace talven::talgrab
