#include "grabber/grabber.h"

#include <cstdio>
#include <cstring>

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
                 platform::ProgramExit& program_exit, FileWriter& writer, std::ostream& errors)
    : settings_(settings),
      clock_(std::move(clock)),
      screen_(screen),
      writer_(writer),
      errors_(errors),
      schedule_(settings.every_minutes, clock_()),
      picture_(program_exit) {
  // A run may take as long as the period in real time, also when the pictures follow virtual time.
  if (!settings_.run_program.empty())
    runner_.emplace(settings_.run_program.string(), std::chrono::minutes(settings_.every_minutes), errors_);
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
  errors_ << "--grab: cannot write " << platform::QuoteForMessage(path.string()) << ": "
          << std::strerror(error) << '\n';
  return false;
}

std::vector<std::string> Grabber::Prune() {
  std::vector<std::string> kept = KeptPictures(settings_.directory);
  if (settings_.keep <= 0 || kept.size() <= static_cast<size_t>(settings_.keep)) return kept;
  for (size_t i = static_cast<size_t>(settings_.keep); i < kept.size(); ++i) {
    const std::filesystem::path old = settings_.directory / kept[i];
    std::error_code error;
    if (!std::filesystem::remove(old, error) && error)
      errors_ << "--grab-keep: cannot remove " << platform::QuoteForMessage(old.string()) << ": "
              << error.message() << '\n';
  }
  kept.resize(static_cast<size_t>(settings_.keep));
  return kept;
}

void Grabber::Grab(UtcMicros due, UtcMicros now) {
  const std::vector<uint8_t> png = picture_.Take(screen_, StampText(now));
  const std::string name = PictureName(due);
  const std::filesystem::path path = settings_.directory / name;
  if (png.empty()) {
    errors_ << "--grab: cannot encode " << platform::QuoteForMessage(path.string()) << '\n';
    return;
  }
  // The older files stay as they were when the picture itself cannot be written: the page then
  // goes on showing the older picture, and says so once it is two periods old.
  if (!Write(path, png)) return;
  Write(settings_.directory / kLatestName, png);
  const IndexPageFacts facts{
      name, picture_.Width(), picture_.Height(), now, schedule_.NextDue(), settings_.every_minutes, Prune()};
  Write(settings_.directory / kIndexName, Bytes(IndexPage(facts)));
  if (runner_) runner_->Start(path.string());
}

}  // namespace talven::grabber
