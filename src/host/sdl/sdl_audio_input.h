#pragma once
#include <memory>
#include <string>

#include "audio/audio_input_option.h"
#include "audio/audio_source.h"

namespace talven::host {

// Opens a capture device through SDL (empty name: the default one) at exactly the card's rate, 8197 Hz
// unsigned 8-bit mono, letting the sound server convert. Empty when SDL has no usable capture device
// (no sound server, no such device); `why` then says why. The device is opened again by itself when it
// goes away and comes back.
std::unique_ptr<platform::AudioSource> OpenSdlAudioInput(const std::string& device_name, std::string& why);

// SDL's capture devices and what the default one is, for --list-inputs and for checking --input.
platform::CaptureDeviceList ListSdlCaptureDevices();

}  // namespace talven::host
