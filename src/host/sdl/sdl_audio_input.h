#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/audio_source.h"

namespace talven::host {

// Opens a capture device through SDL (empty name: the default one) at exactly the card's rate, 8197 Hz
// unsigned 8-bit mono, letting the sound server convert. Empty when SDL has no usable capture device
// (no sound server, no such device); `diagnostic`, when given, then says why.
std::unique_ptr<platform::AudioSource> OpenSdlAudioInput(const std::string& device_name,
                                                         std::string* diagnostic = nullptr);

// The names of SDL's capture devices, for --list-inputs.
std::vector<std::string> ListSdlCaptureDevices();

}  // namespace talven::host
