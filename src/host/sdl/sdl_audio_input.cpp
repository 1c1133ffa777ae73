#include "host/sdl/sdl_audio_input.h"

#include <SDL.h>

#include <chrono>
#include <span>
#include <thread>

#include "audio/audio_live_source.h"
#include "host/sdl/sdl_audio_start.h"

namespace talven::host {

namespace {

// A power of two, so the stream's halves end on buffer boundaries and are due as each buffer arrives.
constexpr Uint16 kCaptureBufferSamples = 256;

// Why SDL could not give the program a capture device, and what would.
std::string NoAudioReason(const std::string& what) {
  const char* driver = SDL_GetCurrentAudioDriver();
  return what + " (" + (driver != nullptr ? std::string(driver) + ": " : std::string()) + SDL_GetError() +
         ")";
}

// The SDL device behind a live source: the callback, on SDL's audio thread, only pushes into the queue.
class SdlAudioInput final : public platform::LiveAudioSource {
 public:
  SdlAudioInput() : LiveAudioSource(SteadyClockMicros, kDeviceRateHz) {}
  ~SdlAudioInput() override {
    CloseDevice();  // waits for the callback to finish
    if (subsystem_started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  SdlAudioInput(const SdlAudioInput&) = delete;
  SdlAudioInput& operator=(const SdlAudioInput&) = delete;

  bool Open(const std::string& device_name, std::string& why) {
    if (!StartSdlAudio()) {
      why = NoAudioReason("no sound system could be reached");
      return false;
    }
    subsystem_started_ = true;
    device_name_ = device_name;
    return OpenDevice(why);
  }

 protected:
  void ResumeDevice() override {
    if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
  }
  void PauseDevice() override {
    if (device_ != 0) SDL_PauseAudioDevice(device_, 1);
  }
  bool WaitForDevice(int64_t micros) override {
    std::this_thread::sleep_for(std::chrono::microseconds(micros));
    return true;
  }
  // SDL marks a device whose server went away (or that was unplugged) as stopped; it then hands the
  // callback silence, which says nothing.
  bool DeviceLost() override {
    return device_ != 0 && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED;
  }
  void CloseDevice() override {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  bool ReopenDevice(std::string& why) override {
    if (!device_name_.empty()) {
      // SDL finds a named device in the list it made from the old server; starting its audio again
      // (where nothing else holds it) makes the list anew.
      if (subsystem_started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
      subsystem_started_ = StartSdlAudio();
      if (!subsystem_started_) {
        why = NoAudioReason("no sound system could be reached");
        return false;
      }
    }
    return OpenDevice(why);
  }

 private:
  bool OpenDevice(std::string& why) {
    SDL_AudioSpec wanted{};
    wanted.freq = kDeviceRateHz;
    wanted.format = AUDIO_U8;
    wanted.channels = 1;
    wanted.samples = kCaptureBufferSamples;
    wanted.callback = &SdlAudioInput::Callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    device_ =
        SDL_OpenAudioDevice(device_name_.empty() ? nullptr : device_name_.c_str(), 1, &wanted, &obtained, 0);
    if (device_ == 0) {
      why = NoAudioReason(device_name_.empty() ? std::string("the default capture device cannot be opened")
                                               : "capture device '" + device_name_ + "' cannot be opened");
      return false;
    }
    return true;
  }

  static void Callback(void* user_data, Uint8* stream, int length) {
    auto* self = static_cast<SdlAudioInput*>(user_data);
    self->Queue().Push(std::span<const uint8_t>(stream, static_cast<size_t>(length)), SteadyClockMicros());
  }

  std::string device_name_;
  SDL_AudioDeviceID device_ = 0;
  bool subsystem_started_ = false;
};

}  // namespace

std::unique_ptr<platform::AudioSource> OpenSdlAudioInput(const std::string& device_name, std::string& why) {
  auto input = std::make_unique<SdlAudioInput>();
  if (!input->Open(device_name, why)) return nullptr;
  return input;
}

platform::CaptureDeviceList ListSdlCaptureDevices() {
  platform::CaptureDeviceList devices;
  if (!StartSdlAudio()) {
    devices.unreachable = NoAudioReason("no sound system could be reached");
    return devices;
  }
  const int count = SDL_GetNumAudioDevices(1);
  for (int index = 0; index < count; ++index) {
    if (const char* name = SDL_GetAudioDeviceName(index, 1)) devices.names.emplace_back(name);
  }
  // What the default stands for, when the sound system says.
  char* default_name = nullptr;
  SDL_AudioSpec default_spec{};
  if (SDL_GetDefaultAudioInfo(&default_name, &default_spec, 1) == 0 && default_name != nullptr) {
    devices.default_name = default_name;
  }
  SDL_free(default_name);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return devices;
}

}  // namespace talven::host
