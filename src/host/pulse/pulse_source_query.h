#pragma once
#include <string>
#include <vector>

#include "host/pulse/pulse_connection.h"
#include "host/pulse_names/pulse_source_names.h"

namespace talven::host {

// With the connection's lock held: the server's capture sources, monitors included, in the server's
// order; false, with the reason in `why`, when the server does not answer.
bool QueryPulseSources(PulseConnection& connection, PulseConnection::Locked& locked,
                       std::vector<PulseSource>& sources, std::string& why);

// With the connection's lock held: the name of the server's default source (empty when it has none).
bool QueryPulseDefaultSource(PulseConnection& connection, PulseConnection::Locked& locked,
                             std::string& source_name, std::string& why);

}  // namespace talven::host
