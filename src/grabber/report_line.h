#pragma once
#include <functional>
#include <string_view>

namespace talven::grabber {

// Writes one line of the grabber's reports, without its line end; the program that runs the grabber
// puts its own name in front (its one message helper), so the same reports serve every program.
using ReportLine = std::function<void(std::string_view line)>;

}  // namespace talven::grabber
