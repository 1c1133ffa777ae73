#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/audio_source.h"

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
// Empty with `error` set for a bad tone or a missing file whose name looks like a sound file.
std::optional<AudioInputSpec> ParseAudioInput(std::string_view value, std::string& error);

// Opens a capture device by name (empty: the default one); nullptr when it cannot be used. The SDL
// host supplies it, so the library stays free of SDL.
using CaptureDeviceOpener = std::function<std::unique_ptr<AudioSource>(const std::string& device_name)>;

// A source, or an error line for a bad option or unreadable file, or neither: no usable capture device,
// which the program meets as a missing sound card.
struct AudioInputResult {
  std::unique_ptr<AudioSource> source;
  std::string error;
};
AudioInputResult OpenAudioInput(std::string_view value, const CaptureDeviceOpener& open_device);

}  // namespace talven::platform
