#pragma once
#include <functional>
#include <memory>
#include <string>

#include "audio/audio_input_option.h"
#include "audio/audio_source.h"

namespace talven::host {

// Whether a pulse server (PulseAudio's, or PipeWire's) answers; none is ever started for the asking.
bool PulseServerReachable();

// Opens a capture source of the pulse server (empty name: the default one; else a source's description
// or its own name) at exactly the card's rate, 8197 Hz unsigned 8-bit mono, letting the server convert.
// Empty, with the reason in `why`, when there is no such source or no server. The source is opened
// again by itself when the server goes away and comes back. Given `wake_reader` (which must be safe to
// call from any thread: it wakes the program's thread from its wait), the source wakes the program
// once the samples it waits for are in, and reads the server only as often as that needs.
std::unique_ptr<platform::AudioSource> OpenPulseAudioInput(const std::string& device_name, std::string& why,
                                                           std::function<void()> wake_reader = nullptr);

// The server's capture sources by description, monitors included, and which is the default.
platform::CaptureDeviceList ListPulseCaptureDevices();

}  // namespace talven::host
