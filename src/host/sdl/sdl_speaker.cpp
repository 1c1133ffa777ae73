#include "host/sdl/sdl_speaker.h"

#include <SDL.h>

#include "host/sdl/sdl_audio_start.h"

namespace talven::host {

namespace {
constexpr int kOutputRateHz = 48000;
constexpr Uint16 kSpeakerBufferSamples = 512;  // about 11 ms: short beeps start and stop on time
constexpr int16_t kAmplitude = 6000;           // well below full scale: a speaker, not an alarm
}  // namespace

SdlSpeaker::~SdlSpeaker() { Close(); }

void SdlSpeaker::SetTone(int frequency_hz, int64_t now_us) {
  tone_hz_.store(frequency_hz > 0 ? frequency_hz : 0, std::memory_order_relaxed);
  if (frequency_hz > 0) recovery_.ToneWanted(now_us);
}

bool SdlSpeaker::OpenDevice() {
  // The subsystem is started afresh with each device, so one reopened after its server restarted
  // finds the new server.
  if (!StartSdlAudio()) return false;
  subsystem_started_ = true;
  SDL_AudioSpec wanted{};
  wanted.freq = kOutputRateHz;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = kSpeakerBufferSamples;
  wanted.callback = &SdlSpeaker::FillCallback;
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    CloseDevice();
    return false;
  }
  rate_hz_.store(obtained.freq, std::memory_order_release);
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlSpeaker::CloseDevice() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  device_ = 0;
  if (subsystem_started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  subsystem_started_ = false;
}

// SDL marks an output whose server went away as stopped, and plays nothing on it from then on.
bool SdlSpeaker::DeviceLost() {
  return device_ != 0 && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED;
}

void SdlSpeaker::FillCallback(void* self, uint8_t* stream, int length_bytes) {
  static_cast<SdlSpeaker*>(self)->Fill(reinterpret_cast<int16_t*>(stream),
                                       length_bytes / static_cast<int>(sizeof(int16_t)));
}

void SdlSpeaker::Fill(int16_t* samples, int count) {
  const int tone_hz = tone_hz_.load(std::memory_order_relaxed);
  const int rate_hz = rate_hz_.load(std::memory_order_acquire);
  // Tones above half the output rate cannot be played; they are as inaudible as the real ones were.
  if (tone_hz == 0 || rate_hz <= 0 || tone_hz * 2 >= rate_hz) {
    for (int i = 0; i < count; ++i) samples[i] = 0;
    phase_ = 0.0;
    return;
  }
  const double step = static_cast<double>(tone_hz) / rate_hz;
  for (int i = 0; i < count; ++i) {
    samples[i] = phase_ < 0.5 ? kAmplitude : static_cast<int16_t>(-kAmplitude);
    phase_ += step;
    if (phase_ >= 1.0) phase_ -= 1.0;
  }
}

}  // namespace talven::host
