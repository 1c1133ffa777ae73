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

std::filesystem::path::string_type Stem(const std::string& name) {
  return std::filesystem::path(name).stem().native();
}

}  // namespace

PeriodPublisher::PeriodPublisher(const TalgrabSettings& settings, const station::AnalysisPlan& plan,
                                 grabber::FileWriter& writer, std::ostream& errors)
    : settings_(settings), plan_(plan), writer_(writer), errors_(errors) {
  if (!settings_.files.run_program.empty())
    runner_.emplace(settings_.files.run_program.string(), std::chrono::minutes(settings_.files.every_minutes),
                    [this](std::string_view line) { Say(errors_, OwnOptionNames(std::string(line))); });
}

std::string PeriodPublisher::PictureFileName(int64_t start_utc_us) const {
  // The grabber's name, in the format's own extension.
  return Stem(grabber::PictureName(start_utc_us)) + std::string(station::FileExtension(settings_.format));
}

std::string PeriodPublisher::LatestFileName() const {
  return std::string(kLatestStem) + std::string(station::FileExtension(settings_.format));
}

std::string PeriodPublisher::StackFileName() const {
  return std::string(kStackStem) + std::string(station::FileExtension(settings_.format));
}

bool PeriodPublisher::Write(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::filesystem::path path = settings_.files.directory / name;
  const int error = bytes.empty() ? EIO : writer_.Replace(path, bytes);
  if (error == 0) return true;
  Say(errors_, "cannot write " + path.string() + ": " + std::strerror(error));
  return false;
}

// The pictures of this format named by their period, newest first, beyond --keep removed. A name later
// than the newest picture's (a clock that ran ahead and was set back) is a stranger: it is kept, and
// never counts against the newest.
std::vector<std::string> PeriodPublisher::Prune(const std::string& newest) {
  std::vector<std::string> kept;
  std::error_code error;
  const std::string extension(station::FileExtension(settings_.format));
  for (std::filesystem::directory_iterator entry(settings_.files.directory, error), end;
       !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.size() < extension.size() || !name.ends_with(extension)) continue;
    if (!grabber::IsPictureName(Stem(name) + ".png") || name > newest) continue;
    // The picture a run is still reading stays until the run ends.
    if (runner_ && runner_->RunningArgument() == (settings_.files.directory / name).string()) continue;
    std::error_code type_error;
    if (entry->is_regular_file(type_error)) kept.push_back(name);
  }
  std::sort(kept.begin(), kept.end(), std::greater<>());
  if (settings_.files.keep <= 0 || kept.size() <= static_cast<size_t>(settings_.files.keep)) return kept;
  for (size_t i = static_cast<size_t>(settings_.files.keep); i < kept.size(); ++i) {
    std::error_code remove_error;
    if (!std::filesystem::remove(settings_.files.directory / kept[i], remove_error) && remove_error)
      Say(errors_,
          "cannot remove " + (settings_.files.directory / kept[i]).string() + ": " + remove_error.message());
  }
  kept.resize(static_cast<size_t>(settings_.files.keep));
  return kept;
}

void PeriodPublisher::Publish(const station::PeriodGrid& grid) {
  const station::IndexedImage picture = station::DrawPeriodPicture(grid, plan_, settings_.style, "");
  const std::vector<uint8_t> bytes = station::EncodeImage(picture, settings_.format, settings_.jpeg_quality);
  const std::string name = PictureFileName(grid.StartUs());
  // The older files stay as they were when the picture itself cannot be written.
  if (Write(name, bytes)) {
    Write(LatestFileName(), bytes);
    const grabber::IndexPageFacts facts{name,
                                        picture.width,
                                        picture.height,
                                        grid.EndUs(),
                                        grid.EndUs() + (grid.EndUs() - grid.StartUs()),
                                        settings_.files.every_minutes,
                                        Prune(name),
                                        LatestFileName()};
    const std::string page = grabber::IndexPage(facts);
    Write(std::string(grabber::kIndexName), std::vector<uint8_t>(page.begin(), page.end()));
    if (runner_) runner_->Start((settings_.files.directory / name).string());
  }
  if (settings_.stack > 0) Stack(grid);
}

void PeriodPublisher::Stack(const station::PeriodGrid& grid) {
  stacked_.push_back(grid);
  while (stacked_.size() > static_cast<size_t>(settings_.stack)) stacked_.pop_front();
  const station::StackedPeriods stack = station::StackPeriods(stacked_);
  const std::string note = "stack of " + std::to_string(stack.periods) + " periods from " +
                           station::UtcMinuteText(stacked_.front().StartUs());
  const station::IndexedImage picture = station::DrawPeriodPicture(stack.grid, plan_, settings_.style, note);
  Write(StackFileName(), station::EncodeImage(picture, settings_.format, settings_.jpeg_quality));
}

void PeriodPublisher::Poll() {
  if (runner_) runner_->Poll();
}

void PeriodPublisher::Finish() {
  if (runner_) runner_->Finish();
}

}  // namespace talven::talgrab
