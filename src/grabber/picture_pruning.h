#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "grabber/report_line.h"
#include "grabber/utc_time.h"

namespace talven::grabber {

// The newest pictures of a directory kept, the older ones removed: one reading of the directory a
// picture, shared by every program that grabs.
class PicturePruning {
 public:
  // `keep` 0 keeps every picture. `extension` is the pictures' (".png", or ".jpg" for a station in JPEG).
  PicturePruning(std::filesystem::path directory, std::string extension, int keep, ReportLine report);

  // The pictures of one reading of the directory: those that stay (newest first, the number kept) and
  // the older ones beyond it. Pictures named later than `due` are another clock's: in neither list, so
  // left alone and off the page, and reported once.
  struct Plan {
    std::vector<std::string> staying;
    std::vector<std::string> surplus;
  };
  Plan PlanFor(UtcMicros due, const std::string& written);

  // Removes the surplus but none that `spared` names: the picture just written, the one a page shows,
  // one handed to a program. Such a picture goes at a later pruning, once nothing holds it.
  void Remove(const std::vector<std::string>& surplus, const std::function<bool(const std::string&)>& spared);

  // When a program ends with a run of it still holding a picture (`sparing`): the run is over now, so
  // a picture beyond the number kept that was spared for it goes. Reads the directory only then.
  void AfterRuns(bool sparing, std::optional<UtcMicros> last_due, const std::string& last_written,
                 const std::function<bool(const std::string&)>& spared);

 private:
  std::filesystem::path directory_;
  std::string extension_;
  int keep_;
  ReportLine report_;
  bool strangers_reported_ = false;
};

}  // namespace talven::grabber
