#pragma once

namespace talven::host {

// Starts SDL's audio for the capture and the speaker. Without a sound server SDL falls back to ALSA,
// whose library prints its own errors on standard error (eight lines for a machine without a sound card)
// before the program's one line that says what it means; those are silenced here, process-wide.
// Monitors of outputs are listed among the capture devices: the default input is often one (what the
// machine plays), and a device that cannot be named could not be checked or listed.
bool StartSdlAudio();

}  // namespace talven::host
