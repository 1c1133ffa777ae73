#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "app/options.h"
#include "audio/audio_input_option.h"

namespace talven::app {

// Checks of option values against this machine, made before the program starts so that a value that
// cannot work is refused as a bad option (one line, exit code 2) rather than met half-way through.
// Each returns the line to write, or nothing when the value can work.

// A live capture device with --headless (virtual time cannot follow a device's clock), or a device
// name the sound system does not offer. With no device listed at all nothing is refused: the card is
// then absent, as on a PC without one.
std::optional<std::string> CheckCaptureDeviceChoice(const platform::AudioInputSpec& spec, bool headless,
                                                    bool input_given,
                                                    const platform::CaptureDeviceLister& list_devices);

// --screenshot, --state-dump, --log-frames: the file must be one this process can create or write.
std::optional<std::string> CheckOutputFile(std::string_view option, const std::string& path);
std::optional<std::string> CheckOutputFiles(const Options& options);

// --script: a readable regular file.
std::optional<std::string> CheckScriptFile(const std::string& path);

// Whether the sound system offers any capture device; the lines --list-inputs prints.
bool HasCaptureDevices(const platform::CaptureDeviceList& devices);
std::string CaptureDeviceListing(const platform::CaptureDeviceList& devices);

}  // namespace talven::app
