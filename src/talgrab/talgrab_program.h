#pragma once
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace talven::talgrab {

// What the program reads from its surroundings, so tests can give their own.
struct TalgrabEnvironment {
  std::optional<std::string> xdg_config_home;
  std::optional<std::string> home;
};

// The whole program: options (the file's, then the command line's), the checks, then a batch run of a
// recording or the live station until a signal. Exit codes: 0, 1 for a failure while running (an
// unreadable recording), 2 for a refused option.
int TalgrabMain(const std::vector<std::string>& arguments, const TalgrabEnvironment& environment,
                std::ostream& out, std::ostream& errors);

}  // namespace talven::talgrab
