/*
 * Sorts a directory's pictures into those that stay and those to remove, and removes them as a
 * separate step. The caller can therefore write its page from the plan while the surplus files
 * still exist. What is spared is asked for each file at the moment of removal, so the answer
 * reflects what is held by then.
 */
#include "grabber/picture_pruning.h"

#include <iterator>

#include "grabber/picture_names.h"
#include "text/quoted_text.h"

namespace talven::grabber {

PicturePruning::PicturePruning(std::filesystem::path directory, std::string extension, int keep,
                               ReportLine report)
    : directory_(std::move(directory)),
      extension_(std::move(extension)),
      keep_(keep),
      report_(std::move(report)) {}

PicturePruning::Plan PicturePruning::PlanFor(UtcMicros due, const std::string& written) {
  Plan plan;
  std::vector<std::string> strangers;
  // The names arrive newest first and keep that order in both lists, so the first stranger is the
  // latest. A picture due exactly at this time stays.
  for (std::string& name : KeptPictures(directory_, extension_)) {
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
  const auto keep = static_cast<size_t>(keep_);
  // Tested before the cast value is used, so a keep of 0 or less removes nothing.
  if (keep_ <= 0 || plan.staying.size() <= keep) return plan;
  // With five pictures and a keep of 3, the last two move to the surplus, and the resize then
  // drops their emptied strings.
  plan.surplus.assign(std::make_move_iterator(plan.staying.begin() + static_cast<std::ptrdiff_t>(keep)),
                      std::make_move_iterator(plan.staying.end()));
  plan.staying.resize(keep);
  return plan;
}

void PicturePruning::Remove(const std::vector<std::string>& surplus,
                            const std::function<bool(const std::string&)>& spared) {
  for (const std::string& name : surplus) {
    if (spared(name)) continue;
    const std::filesystem::path old = directory_ / name;
    std::error_code error;
    // A file already gone gives false without an error and is passed over in silence.
    if (!std::filesystem::remove(old, error) && error)
      report_("--grab-keep: cannot remove " + platform::QuoteForMessage(old.string()) + ": " +
              error.message());
  }
}

void PicturePruning::AfterRuns(bool sparing, std::optional<UtcMicros> last_due,
                               const std::string& last_written,
                               const std::function<bool(const std::string&)>& spared) {
  // Without a last due time no picture was written, so there is nothing to plan from.
  if (sparing && last_due) Remove(PlanFor(*last_due, last_written).surplus, spared);
}

}  // namespace talven::grabber
