#pragma once
#include <ostream>

#include "talgrab/talgrab_settings.h"

namespace talven::talgrab {

// The live station: the input captured until SIGTERM, SIGINT or SIGHUP, one picture a period. The exit
// code.
int RunLive(const TalgrabSettings& settings, std::ostream& errors);

}  // namespace talven::talgrab
