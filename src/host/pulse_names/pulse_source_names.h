#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/audio_input_option.h"

namespace talven::host {

// A capture source as the pulse server describes it: its own name ("vsink.monitor") and the
// description people see ("Monitor of Null Output").
struct PulseSource {
  std::string name;
  std::string description;
};

// The sources as --list-inputs shows them: by description, as desktop sound settings name them, monitors
// included, with the description of the server's default source as what "default" stands for. The
// sources' own names are accepted by --input too, but not listed.
platform::CaptureDeviceList CaptureDevicesFromPulse(const std::vector<PulseSource>& sources,
                                                    std::string_view default_source_name);

// The pulse name of the source that --input NAME means: the first whose description is NAME, else the
// one whose own name is NAME; empty when none is.
std::optional<std::string> FindPulseSource(const std::vector<PulseSource>& sources, std::string_view wanted);

}  // namespace talven::host
