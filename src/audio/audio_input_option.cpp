/*
 * Maps the text of --input to a signal source in two steps, parsing it to a spec and then opening
 * that. The order of the tests in ParseAudioInput decides what an ambiguous value means: reserved
 * words first, then the tone prefix, then the file system, with a device name as the last resort.
 * A file called demo therefore has to be given as a path such as ./demo. Bad values and unreadable
 * files come back in error, a device that cannot be used in absent_reason.
 */
#include "audio/audio_input_option.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>

#include "audio/audio_file_source.h"
#include "audio/audio_generators.h"
#include "text/quoted_text.h"

namespace talven::platform {

namespace {

bool LooksLikeSoundFile(std::string_view value) {
  const auto dot = value.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string extension(value.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == "wav" || extension == "flac" || extension == "ogg" || extension == "oga" ||
         extension == "aiff" || extension == "au";
}

std::string NonFileKind(const std::filesystem::file_status& file) {
  switch (file.type()) {
    case std::filesystem::file_type::directory:
      return "a directory";
    case std::filesystem::file_type::fifo:
      return "a FIFO";
    case std::filesystem::file_type::character:
    case std::filesystem::file_type::block:
      return "a device file";
    case std::filesystem::file_type::socket:
      return "a socket";
    default:
      return "not a regular file";
  }
}

}  // namespace

std::optional<AudioInputSpec> ParseAudioInput(std::string_view value, std::string& error) {
  if (value.empty()) {
    error = "--input needs a value: default, a capture device name, a sound file, tone:HZ or demo";
    return std::nullopt;
  }
  if (value == kDefaultInput) return AudioInputSpec{};
  if (value == kDemoInput) return AudioInputSpec{AudioInputSpec::Kind::kDemo, {}, 0.0};
  if (value.starts_with(kTonePrefix)) {
    const std::string_view number = value.substr(kTonePrefix.size());
    double tone_hz = 0.0;
    const auto [end, status] = std::from_chars(number.data(), number.data() + number.size(), tone_hz);
    // The whole text must be a number: 440Hz parses as 440 but leaves Hz over and is refused. The
    // form !(tone_hz > 0.0), unlike tone_hz <= 0.0, also refuses nan, which from_chars accepts.
    if (number.empty() || status != std::errc() || end != number.data() + number.size() || !(tone_hz > 0.0) ||
        tone_hz > kMaxToneHz) {
      error = "--input tone:HZ takes a frequency above 0 and up to 4000 Hz, not " + QuoteForMessage(number);
      return std::nullopt;
    }
    return AudioInputSpec{AudioInputSpec::Kind::kTone, {}, tone_hz};
  }
  std::error_code status;
  // With an error_code the call does not throw, so a missing path falls through the two checks
  // below. Links are followed, so a link to a regular file counts as one.
  const std::filesystem::file_status file = std::filesystem::status(std::filesystem::path(value), status);
  if (std::filesystem::is_regular_file(file)) {
    return AudioInputSpec{AudioInputSpec::Kind::kFile, std::string(value), 0.0};
  }
  if (std::filesystem::exists(file)) {
    // A FIFO or a device would be read for ever or block; a directory is no sound at all.
    error = "--input " + QuoteForMessage(value) + " is " + NonFileKind(file) + ", not a sound file";
    return std::nullopt;
  }
  // A missing file is told as such rather than taken for a device: song.flac and takes/one stop
  // here, while USB Mic goes on as a device name.
  if (LooksLikeSoundFile(value) || value.find('/') != std::string_view::npos) {
    error = "--input: no such sound file " + QuoteForMessage(value);
    return std::nullopt;
  }
  return AudioInputSpec{AudioInputSpec::Kind::kDevice, std::string(value), 0.0};
}

AudioInputResult OpenAudioInput(std::string_view value, const CaptureDeviceOpener& open_device) {
  AudioInputResult result;
  const std::optional<AudioInputSpec> spec = ParseAudioInput(value, result.error);
  if (!spec) return result;
  return OpenAudioInput(*spec, open_device);
}

AudioInputResult OpenAudioInput(const AudioInputSpec& spec, const CaptureDeviceOpener& open_device) {
  AudioInputResult result;
  switch (spec.kind) {
    case AudioInputSpec::Kind::kDemo:
      result.source = std::make_unique<DemoAudioSource>();
      break;
    case AudioInputSpec::Kind::kTone:
      result.source = std::make_unique<ToneAudioSource>(spec.tone_hz);
      break;
    case AudioInputSpec::Kind::kFile:
      result.source = FileAudioSource::Open(spec.name, result.error);
      break;
    case AudioInputSpec::Kind::kDevice:
      // An empty std::function would throw when called, so having no opener is reported as having
      // no device.
      if (open_device) {
        result.source = open_device(spec.name, result.absent_reason);
      } else {
        result.absent_reason = "this machine has no capture devices";
      }
      // An opener may write a reason and still succeed; clearing it keeps absent_reason for
      // results without a source.
      if (result.source) result.absent_reason.clear();
      break;
  }
  return result;
}

}  // namespace talven::platform
