/*
 * Turns the server's sources into the device list shown to people, and a name they give back into
 * the pulse name, working only on the vector passed in.
 */
#include "host/pulse_names/pulse_source_names.h"

#include <algorithm>

namespace talven::host {

platform::CaptureDeviceList CaptureDevicesFromPulse(const std::vector<PulseSource>& sources,
                                                    std::string_view default_source_name) {
  platform::CaptureDeviceList devices;
  for (const PulseSource& source : sources) {
    // A source without a description is still a device; its own name is then all it has.
    const std::string& shown = source.description.empty() ? source.name : source.description;
    devices.names.push_back(shown);
    // Only a name that differs from the shown text is added, so an index in other_names need not
    // match the same index in names.
    if (source.name != shown) devices.other_names.push_back(source.name);
    if (source.name == default_source_name) devices.default_name = shown;
  }
  return devices;
}

std::optional<std::string> FindPulseSource(const std::vector<PulseSource>& sources, std::string_view wanted) {
  // All descriptions are tried before any name, so a description wins over another source's
  // identical name. A source without a description is found by the second search.
  const auto by_description = std::find_if(sources.begin(), sources.end(),
                                           [&](const PulseSource& s) { return s.description == wanted; });
  if (by_description != sources.end()) return by_description->name;
  const auto by_name =
      std::find_if(sources.begin(), sources.end(), [&](const PulseSource& s) { return s.name == wanted; });
  if (by_name != sources.end()) return by_name->name;
  return std::nullopt;
}

}  // namespace talven::host
