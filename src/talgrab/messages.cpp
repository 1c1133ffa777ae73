/*
 * Prints lines under the program's name and rewrites talven's option names into talgrab's own.
 */
#include "talgrab/messages.h"

#include <utility>

#include "text/program_messages.h"

namespace talven::talgrab {

void Say(std::ostream& out, std::string_view line) { ProgramMessages(kProgramName, out).Line(line); }

std::string OwnOptionNames(std::string line) {
  // The bare --grab must come last: it begins the other names, and replacing it first would turn
  // --grab-keep into --dir-keep.
  const std::pair<std::string_view, std::string_view> names[] = {
      {"--grab-every", "--period"}, {"--grab-keep", "--keep"}, {"--grab-run", "--run"}, {"--grab", "--dir"}};
  for (const auto& [grab_name, own_name] : names) {
    // The search goes on after the inserted name, so replaced text is not looked at again.
    for (size_t at = line.find(grab_name); at != std::string::npos;
         at = line.find(grab_name, at + own_name.size()))
      line.replace(at, grab_name.size(), own_name);
  }
  return line;
}

}  // namespace talven::talgrab
