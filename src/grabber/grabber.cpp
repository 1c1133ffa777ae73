#include "grabber/grabber.h"

#include <cstdio>
#include <cstring>

#include "display/surface/date_stamp.h"
#include "grabber/index_page.h"
#include "grabber/picture_names.h"
#include "text/quoted_text.h"

namespace talven::grabber {

namespace {
std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}
}  // namespace

Grabber::Grabber(const GrabSettings& settings, UtcClock clock, const platform::Video& screen,
                 platform::ProgramExit& program_exit, FileWriter& writer, ReportLine report)
    : settings_(settings),
      clock_(std::move(clock)),
      screen_(screen),
      writer_(writer),
      report_(std::move(report)),
      schedule_(settings.every_minutes, clock_()),
      picture_(program_exit),
      pruning_(settings.directory, std::string(kPictureExtension), settings.keep, report_) {
  // A run may take as long as the period in real time, also when the pictures follow virtual time.
  if (!settings_.run_program.empty())
    runner_.emplace(settings_.run_program.string(), std::chrono::minutes(settings_.every_minutes), report_);
  // What an earlier run left showing: its newest picture, until this one writes its own.
  const UtcMicros start = clock_();
  for (const std::string& name : KeptPictures(settings_.directory)) {
    if (PictureTime(name) > start) continue;
    latest_shows_ = page_shows_ = name;
    break;
  }
}

std::string Grabber::StampText(UtcMicros time) {
  const UtcCalendar calendar = ToCalendar(time);
  char clock[8];
  std::snprintf(clock, sizeof clock, "%02d%02dZ", calendar.hour, calendar.minute);
  return display::DateStampText(calendar.year, calendar.month, calendar.day) + " " + clock;
}

void Grabber::FrameEnded() {
  if (runner_) runner_->Poll();
  const UtcMicros now = clock_();
  if (const std::optional<UtcMicros> due = schedule_.Due(now)) Grab(*due, now);
}

void Grabber::Finish() {
  if (!runner_) return;
  const bool sparing = runner_->RunningArgument().has_value() || runner_->Waiting().has_value();
  runner_->Finish();
  pruning_.AfterRuns(sparing, last_due_, last_written_,
                     [this](const std::string& name) { return Protected(name, last_written_); });
}

bool Grabber::Write(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  const int error = writer_.Replace(path, bytes);
  if (error == 0) return true;
  report_("--grab: cannot write " + platform::QuoteForMessage(path.string()) + ": " + std::strerror(error));
  return false;
}

bool Grabber::Protected(const std::string& name, const std::string& written) const {
  if (name == written || name == latest_shows_ || name == page_shows_) return true;
  if (!runner_) return false;
  const auto handed = [&name](const std::optional<std::string>& path) {
    return path && std::filesystem::path(*path).filename() == name;
  };
  return handed(runner_->RunningArgument()) || handed(runner_->Waiting());
}

void Grabber::Grab(UtcMicros due, UtcMicros now) {
  const std::vector<uint8_t> png = picture_.Take(screen_, StampText(now));
  const std::string name = PictureName(due);
  const std::filesystem::path path = settings_.directory / name;
  if (png.empty()) {
    report_("--grab: cannot encode " + platform::QuoteForMessage(path.string()));
    return;
  }
  // The older files stay as they were when the picture itself cannot be written: the page then
  // goes on showing the older picture, and says so once it is two periods old.
  if (!Write(path, png)) return;
  last_due_ = due;
  last_written_ = name;
  if (Write(settings_.directory / kLatestName, png)) latest_shows_ = name;
  // The page links the pictures that stay; those beyond the number kept go once it is written, so
  // that neither the old page nor the new one shows a picture that is gone.
  PicturePruning::Plan pruning = pruning_.PlanFor(due, name);
  const IndexPageFacts facts{name,
                             picture_.Width(),
                             picture_.Height(),
                             now,
                             schedule_.NextDue(),
                             settings_.every_minutes,
                             std::move(pruning.staying)};
  if (Write(settings_.directory / kIndexName, Bytes(IndexPage(facts)))) page_shows_ = name;
  // Handed on first, so that a picture it drops from waiting goes with the surplus.
  if (runner_) runner_->Start(path.string());
  pruning_.Remove(pruning.surplus, [this, &name](const std::string& kept) { return Protected(kept, name); });
}

}  // namespace talven::grabber
