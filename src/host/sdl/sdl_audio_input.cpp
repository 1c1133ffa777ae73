#include "host/sdl/sdl_audio_input.h"

#include <SDL.h>

#include <chrono>
#include <span>

#include "platform/audio_live_source.h"

namespace talven::host {

namespace {

constexpr int kCaptureRateHz = 8197;  // the card's 8196.7 Hz, as near as a device rate goes
// A power of two, so the stream's halves end on buffer boundaries and are due as each buffer arrives.
constexpr Uint16 kBufferSamples = 256;

int64_t SteadyMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The SDL device behind a live source: the callback, on SDL's audio thread, only pushes into the queue.
class SdlAudioInput final : public platform::LiveAudioSource {
 public:
  SdlAudioInput() : LiveAudioSource(SteadyMicros, kCaptureRateHz) {}
  ~SdlAudioInput() override {
    if (device_ != 0) SDL_CloseAudioDevice(device_);  // waits for the callback to finish
    if (subsystem_started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  SdlAudioInput(const SdlAudioInput&) = delete;
  SdlAudioInput& operator=(const SdlAudioInput&) = delete;

  bool Open(const std::string& device_name, std::string& diagnostic) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      diagnostic = std::string("no audio: ") + SDL_GetError();
      return false;
    }
    subsystem_started_ = true;
    SDL_AudioSpec wanted{};
    wanted.freq = kCaptureRateHz;
    wanted.format = AUDIO_U8;
    wanted.channels = 1;
    wanted.samples = kBufferSamples;
    wanted.callback = &SdlAudioInput::Callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    device_ =
        SDL_OpenAudioDevice(device_name.empty() ? nullptr : device_name.c_str(), 1, &wanted, &obtained, 0);
    if (device_ == 0) {
      diagnostic = "cannot open capture device " +
                   (device_name.empty() ? std::string("(default)") : device_name) + ": " + SDL_GetError();
      return false;
    }
    return true;
  }

 protected:
  void ResumeDevice() override { SDL_PauseAudioDevice(device_, 0); }
  void PauseDevice() override { SDL_PauseAudioDevice(device_, 1); }

 private:
  static void Callback(void* user_data, Uint8* stream, int length) {
    auto* self = static_cast<SdlAudioInput*>(user_data);
    self->Queue().Push(std::span<const uint8_t>(stream, static_cast<size_t>(length)), SteadyMicros());
  }

  SDL_AudioDeviceID device_ = 0;
  bool subsystem_started_ = false;
};

}  // namespace

std::unique_ptr<platform::AudioSource> OpenSdlAudioInput(const std::string& device_name,
                                                         std::string* diagnostic) {
  auto input = std::make_unique<SdlAudioInput>();
  std::string why;
  if (!input->Open(device_name, why)) {
    if (diagnostic != nullptr) *diagnostic = why;
    return nullptr;
  }
  return input;
}

std::vector<std::string> ListSdlCaptureDevices() {
  std::vector<std::string> names;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return names;
  const int count = SDL_GetNumAudioDevices(1);
  for (int index = 0; index < count; ++index) {
    if (const char* name = SDL_GetAudioDeviceName(index, 1)) names.emplace_back(name);
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return names;
}

}  // namespace talven::host
