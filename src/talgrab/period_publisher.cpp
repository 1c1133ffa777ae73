/*
 * Turns each finished period into files: its picture, a copy under a fixed name, the index page
 * and, if asked for, a stack of recent periods. Publish brings the noise floor up to date, draws
 * and writes, hands the picture to the user's program if there is one, removes surplus pictures
 * and keeps the history for the next run. Poll and Finish drive that program between and after
 * periods. The floor, the stack and the names last written or shown carry over from one Publish to
 * the next, so periods must come in time order.
 */
#include "talgrab/period_publisher.h"

#include <algorithm>
#include <cstring>

#include "grabber/index_page.h"
#include "grabber/picture_names.h"
#include "station/image_files.h"
#include "station/period_picture.h"
#include "station/stacked_periods.h"
#include "talgrab/messages.h"

namespace talven::talgrab {

namespace {

constexpr std::string_view kStackStem = "stack";
constexpr std::string_view kLatestStem = "latest";

}  // namespace

// The report callbacks given to the pruning and the runner hold this object's address, so it must
// stay in place while they live.
PeriodPublisher::PeriodPublisher(const TalgrabSettings& settings, const station::AnalysisPlan& plan,
                                 grabber::FileWriter& writer, std::ostream& errors)
    : settings_(settings),
      plan_(plan),
      noise_floor_(plan.column_seconds),
      writer_(writer),
      errors_(errors),
      history_(settings.files.directory, plan, settings.PeriodUs(), writer, errors),
      pruning_(settings.files.directory, std::string(station::FileExtension(settings.format)),
               settings.files.keep, [this](std::string_view line) { Report(line); }) {
  // Without a program there is no runner, and each use of it has to test for that.
  if (!settings_.files.run_program.empty())
    runner_.emplace(settings_.files.run_program.string(), std::chrono::minutes(settings_.files.every_minutes),
                    [this](std::string_view line) { Report(line); });
}

void PeriodPublisher::Report(std::string_view grabber_line) {
  Say(errors_, OwnOptionNames(std::string(grabber_line)));
}

std::string PeriodPublisher::PictureFileName(int64_t start_utc_us) const {
  // The grabber's name, in the format's own extension.
  return grabber::PictureName(start_utc_us, station::FileExtension(settings_.format));
}

std::string PeriodPublisher::LatestFileName() const {
  return std::string(kLatestStem) + std::string(station::FileExtension(settings_.format));
}

std::string PeriodPublisher::StackFileName() const {
  return std::string(kStackStem) + std::string(station::FileExtension(settings_.format));
}

bool PeriodPublisher::Write(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::filesystem::path path = settings_.files.directory / name;
  // An empty encoding counts as an I/O error, so a failed encoding does not replace a good file
  // with an empty one.
  const int error = bytes.empty() ? EIO : writer_.Replace(path, bytes);
  if (error == 0) return true;
  Say(errors_, "cannot write " + path.string() + ": " + std::strerror(error));
  return false;
}

// Tells whether a surplus picture must stay for now: it was just written, the page on disk still
// shows it, or the runner has it running or waiting. If writing the page fails, page_shows_ keeps
// the older name, and that picture is spared so the page does not lose it.
bool PeriodPublisher::Spared(const std::string& name, const std::string& written) const {
  if (name == written || name == page_shows_) return true;
  if (!runner_) return false;
  const auto handed = [&](const std::optional<std::string>& path) {
    // Compared as text, so the path has to be built just as it is for Start in Publish.
    return path && *path == (settings_.files.directory / name).string();
  };
  return handed(runner_->RunningArgument()) || handed(runner_->Waiting());
}

// Called for each period, but the history gives something at most once, for the first. It must run
// before that period is added to the floor, which goes on from the kept one.
void PeriodPublisher::TakeUpHistory(int64_t first_start_us) {
  std::optional<station::StationHistory> history = history_.TakeUp(first_start_us);
  if (!history) return;
  noise_floor_.Resume(history->floor);
  // The earlier run may have stacked more periods than this one asks for; the oldest go first, and
  // a stack setting of 0 empties it.
  stacked_ = std::move(history->stacked);
  while (stacked_.size() > static_cast<size_t>(settings_.stack)) stacked_.pop_front();
}

void PeriodPublisher::Publish(const station::PeriodGrid& grid) {
  TakeUpHistory(grid.StartUs());
  // Drawn with the floor its own columns have brought the noise floor to.
  noise_floor_.AddPeriod(grid);
  // The same scale serves the stack below, so the two pictures of a period can be compared in
  // level.
  const station::LevelScale scale = station::ChooseLevelScale(noise_floor_, settings_.style.level);
  const station::IndexedImage picture = station::DrawPeriodPicture(grid, plan_, settings_.style, scale, "");
  const std::vector<uint8_t> bytes = station::EncodeImage(picture, settings_.format, settings_.jpeg_quality);
  const std::string name = PictureFileName(grid.StartUs());
  // The older files stay as they were when the picture itself cannot be written.
  if (Write(name, bytes)) {
    // Set only after a successful write, so Finish prunes by a picture that is really there.
    last_start_us_ = grid.StartUs();
    last_written_ = name;
    Write(LatestFileName(), bytes);
    // The page links the pictures that stay; those beyond the number kept go once it is written.
    grabber::PicturePruning::Plan pruning = pruning_.PlanFor(grid.StartUs(), name);
    // The second time is the end of the following period, one period length after this one's: for
    // a grid from 12:00 to 12:10, the two are 12:10 and 12:20.
    const grabber::IndexPageFacts facts{name,
                                        picture.width,
                                        picture.height,
                                        grid.EndUs(),
                                        grid.EndUs() + (grid.EndUs() - grid.StartUs()),
                                        settings_.files.every_minutes,
                                        std::move(pruning.staying),
                                        LatestFileName()};
    const std::string page = grabber::IndexPage(facts);
    if (Write(std::string(grabber::kIndexName), std::vector<uint8_t>(page.begin(), page.end())))
      page_shows_ = name;
    // Handed on first, so that a picture it drops from waiting goes with the surplus.
    if (runner_) runner_->Start((settings_.files.directory / name).string());
    pruning_.Remove(pruning.surplus, [this, &name](const std::string& kept) { return Spared(kept, name); });
  }
  // Reached also when the picture could not be written: the period still counts in the stack and
  // in the kept floor.
  if (settings_.stack > 0) Stack(grid, scale);
  // After Stack, so the kept periods include this one and a restart goes on from the next.
  history_.Keep(grid.StartUs(), noise_floor_.ToKeep(), stacked_);
}

void PeriodPublisher::Stack(const station::PeriodGrid& grid, const station::LevelScale& scale) {
  // Added before trimming, so the stack holds this period and at most settings_.stack - 1 older
  // ones. With a setting of 3, the fourth period pushes out the first.
  stacked_.push_back(grid);
  while (stacked_.size() > static_cast<size_t>(settings_.stack)) stacked_.pop_front();
  const station::StackedPeriods stack = station::StackPeriods(stacked_);
  // The count comes from the stacking and the time from the oldest period held, as in "stack of 3
  // periods from" and its start.
  const std::string note = "stack of " + std::to_string(stack.periods) + " periods from " +
                           station::UtcMinuteText(stacked_.front().StartUs());
  const station::IndexedImage picture =
      station::DrawPeriodPicture(stack.grid, plan_, settings_.style, scale, note);
  // A failed write is reported by Write and changes nothing else; the next period replaces the
  // file anyway.
  Write(StackFileName(), station::EncodeImage(picture, settings_.format, settings_.jpeg_quality));
}

void PeriodPublisher::Poll() {
  if (runner_) runner_->Poll();
}

// Without a runner no picture was held back for one, so there is nothing left to prune.
void PeriodPublisher::Finish() {
  if (!runner_) return;
  // Asked before the runner finishes, since its running and waiting pictures may be gone
  // afterwards; it tells the pruning whether any were in use.
  const bool sparing = runner_->RunningArgument().has_value() || runner_->Waiting().has_value();
  runner_->Finish();
  // Spared is asked afresh here, after the runs, so a picture held back only for the runner can
  // now go, while the last written and the one on the page stay.
  pruning_.AfterRuns(sparing, last_start_us_, last_written_,
                     [this](const std::string& name) { return Spared(name, last_written_); });
}

}  // namespace talven::talgrab
