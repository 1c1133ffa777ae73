#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/audio_source.h"

namespace talven::platform {

// What the --input option names: the default capture device, a device by name, a sound file, a tone or
// the demo signal.
struct AudioInputSpec {
  enum class Kind { kDevice, kFile, kTone, kDemo };
  Kind kind = Kind::kDevice;
  std::string name;  // device name (empty: the default device) or file path
  double tone_hz = 0.0;
};

inline constexpr std::string_view kDefaultInput = "default";
inline constexpr std::string_view kDemoInput = "demo";
inline constexpr std::string_view kTonePrefix = "tone:";
inline constexpr double kMaxToneHz = 4000.0;  // below half the card's rate

// "default" | "demo" | "tone:HZ" | an existing file | anything else: a capture device's name.
// Empty with `error` set for an empty value, a bad tone, a path that is not a regular file (a
// directory, FIFO or device) or a missing file whose name looks like a sound file.
std::optional<AudioInputSpec> ParseAudioInput(std::string_view value, std::string& error);

// Opens a capture device by name (empty: the default one); nullptr, with the reason in `why`, when it
// cannot be used. The SDL host supplies it, so the library stays free of SDL.
using CaptureDeviceOpener =
    std::function<std::unique_ptr<AudioSource>(const std::string& device_name, std::string& why)>;

// The capture devices the sound system offers, as --list-inputs shows them.
struct CaptureDeviceList {
  std::string default_name;        // what the default input is (a monitor source, say); may be empty
  std::vector<std::string> names;  // the devices that can be named with --input
  std::string unreachable;         // why nothing could be listed (no sound server); empty otherwise
  // Further names --input takes (a sound server's own name for a device), not listed.
  std::vector<std::string> other_names{};
};
using CaptureDeviceLister = std::function<CaptureDeviceList()>;

// A source, or an error line for a bad option or unreadable file, or neither: no usable capture device,
// which the program meets as a missing sound card; `absent_reason` then says why.
struct AudioInputResult {
  std::unique_ptr<AudioSource> source;
  std::string error;
  std::string absent_reason;
};
AudioInputResult OpenAudioInput(std::string_view value, const CaptureDeviceOpener& open_device);
// The same for a value already parsed; `error` is then only for a sound file that cannot be read.
AudioInputResult OpenAudioInput(const AudioInputSpec& spec, const CaptureDeviceOpener& open_device);

}  // namespace talven::platform
