#include "host/pulse/pulse_backend_choice.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace talven::host {

namespace {

std::string TrimmedLower(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

}  // namespace

bool PulseCaptureWanted(const char* sdl_audio_driver) {
  if (sdl_audio_driver == nullptr) return true;
  // SDL takes a comma-separated list of drivers to try in turn, compared without regard to case; what
  // counts is the first it would try.
  std::string_view drivers(sdl_audio_driver);
  while (!drivers.empty()) {
    const auto comma = drivers.find(',');
    const std::string driver = TrimmedLower(drivers.substr(0, comma));
    if (!driver.empty()) return driver == "pulseaudio" || driver == "pipewire";
    drivers = comma == std::string_view::npos ? std::string_view() : drivers.substr(comma + 1);
  }
  return true;
}

}  // namespace talven::host
