#include "grabber/grabber.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "export/image_save.h"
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
      picture_(program_exit) {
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
  return image_export::ImageSave::DateText(calendar.year, calendar.month, calendar.day) + " " + clock;
}

void Grabber::FrameEnded() {
  if (runner_) runner_->Poll();
  const UtcMicros now = clock_();
  if (const std::optional<UtcMicros> due = schedule_.Due(now)) Grab(*due, now);
}

void Grabber::Finish() {
  if (runner_) runner_->Finish();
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

Grabber::Pruning Grabber::PlanPruning(UtcMicros due, const std::string& written) {
  Pruning plan;
  std::vector<std::string> strangers;
  for (std::string& name : KeptPictures(settings_.directory)) {
    (PictureTime(name) > due ? strangers : plan.staying).push_back(std::move(name));
  }
  if (!strangers.empty() && !strangers_reported_) {
    strangers_reported_ = true;
    report_("--grab: " + std::to_string(strangers.size()) +
            (strangers.size() == 1 ? " picture is named" : " pictures are named") + " later than " +
            platform::QuoteForMessage(written) + " (the latest " +
            platform::QuoteForMessage(strangers.front()) +
            "), by a clock that ran ahead: left alone, and left out of the page and the pruning");
  }
  const auto keep = static_cast<size_t>(settings_.keep);
  if (settings_.keep <= 0 || plan.staying.size() <= keep) return plan;
  plan.surplus.assign(std::make_move_iterator(plan.staying.begin() + static_cast<std::ptrdiff_t>(keep)),
                      std::make_move_iterator(plan.staying.end()));
  plan.staying.resize(keep);
  return plan;
}

void Grabber::RemoveSurplus(const std::vector<std::string>& surplus, const std::string& written) {
  for (const std::string& name : surplus) {
    if (Protected(name, written)) continue;
    const std::filesystem::path old = settings_.directory / name;
    std::error_code error;
    if (!std::filesystem::remove(old, error) && error)
      report_("--grab-keep: cannot remove " + platform::QuoteForMessage(old.string()) + ": " +
              error.message());
  }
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
  if (Write(settings_.directory / kLatestName, png)) latest_shows_ = name;
  // The page links the pictures that stay; those beyond the number kept go once it is written, so
  // that neither the old page nor the new one shows a picture that is gone.
  Pruning pruning = PlanPruning(due, name);
  const IndexPageFacts facts{name,
                             picture_.Width(),
                             picture_.Height(),
                             now,
                             schedule_.NextDue(),
                             settings_.every_minutes,
                             std::move(pruning.staying)};
  if (Write(settings_.directory / kIndexName, Bytes(IndexPage(facts)))) page_shows_ = name;
  RemoveSurplus(pruning.surplus, name);
  if (runner_) runner_->Start(path.string());
}

}  // namespace talven::grabber
