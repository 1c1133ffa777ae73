#pragma once
#include <ostream>

#include "talgrab/talgrab_settings.h"

namespace talven::talgrab {

// The live station: the input captured until SIGTERM, SIGINT or SIGHUP, one picture a period, the
// period being filled kept in the directory's state file as it goes and at the end, and taken up
// again at the next start. An input missing at the start, or lost later, is waited for and opened
// again. The exit code.
int RunLive(const TalgrabSettings& settings, std::ostream& errors);

}  // namespace talven::talgrab
