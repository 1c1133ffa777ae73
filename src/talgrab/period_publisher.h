#pragma once
#include <deque>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "grabber/file_writer.h"
#include "grabber/program_runner.h"
#include "station/analysis_plan.h"
#include "station/period_grid.h"
#include "talgrab/messages.h"
#include "talgrab/talgrab_settings.h"

namespace talven::talgrab {

// What becomes of a period that has ended: its picture DIR/YYYYMMDD-HHMMZ.png (or .jpg), named by the
// period's start, then DIR/latest.png, the pruning to --keep, DIR/index.html, the stack and the run of
// --run, each file written whole through the grabber's writer. A file that cannot be written is one
// line; the next period tries again.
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
  std::vector<std::string> Prune(const std::string& newest);
  void Stack(const station::PeriodGrid& grid);

  TalgrabSettings settings_;
  station::AnalysisPlan plan_;
  grabber::FileWriter& writer_;
  std::ostream& errors_;
  std::optional<grabber::ProgramRunner> runner_;
  // The mean power of the last periods, for the stack: one grid each, newest last.
  std::deque<station::PeriodGrid> stacked_;
};

}  // namespace talven::talgrab
