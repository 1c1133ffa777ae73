#include "host/pulse/pulse_audio_input.h"

#include <pulse/stream.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "audio/audio_live_source.h"
#include "host/pulse/pulse_connection.h"
#include "host/pulse/pulse_read_pacing.h"
#include "host/pulse/pulse_source_query.h"
#include "host/pulse_names/pulse_source_names.h"

namespace talven::host {

namespace {

using Clock = PulseConnection::Clock;

constexpr auto kCaptureRateHz = static_cast<uint32_t>(platform::LiveAudioSource::kDeviceRateHz);
// Samples are handed on in blocks of a power-of-two length, so the stream's halves end on block
// boundaries and are due as each block arrives (31 ms; 512 costs less CPU where the server sends many
// small packets, but the stream then starts a block later and the first row comes about 35 ms later:
// see the README).
constexpr size_t kBlockSamples = 256;
// The server is asked for fragments of a quarter of a half (125 ms): where this stream alone sets the
// source's pace (a microphone) the server then sends four packets a half and wakes itself as seldom;
// where others set it (an output's monitor), the server sends whatever its source produces, as often
// as every 5 ms, and the pacing (PulseReadPacing) gathers those up.
constexpr uint32_t kFragmentBytes = 1024;  // one byte a sample
constexpr const char* kClientName = "talven";
constexpr const char* kStreamName = "capture";

// A capture stream of the pulse server behind a live source. The connection's event thread pushes
// whole blocks into the queue; the program's thread only starts and stops taking them and watches
// whether it failed.
class PulseAudioInput final : public platform::LiveAudioSource {
 public:
  explicit PulseAudioInput(std::function<void()> wake_reader)
      : LiveAudioSource(SteadyClockMicros, kCaptureRateHz), wake_reader_(std::move(wake_reader)) {}
  ~PulseAudioInput() override { CloseDevice(); }
  PulseAudioInput(const PulseAudioInput&) = delete;
  PulseAudioInput& operator=(const PulseAudioInput&) = delete;

  bool Open(const std::string& device_name, std::string& why) {
    device_name_ = device_name;
    return OpenDevice(why);
  }

 protected:
  void ResumeDevice() override { Run(true); }
  void PauseDevice() override { Run(false); }
  bool WaitForDevice(int64_t micros) override {
    std::this_thread::sleep_for(std::chrono::microseconds(micros));
    return true;
  }
  bool DeviceLost() override {
    return connection_ == nullptr || connection_->Failed() || stream_failed_.load(std::memory_order_acquire);
  }
  void CloseDevice() override {
    if (connection_ == nullptr) return;
    ReleaseStream(*connection_, stream_);
    connection_.reset();  // ends the event thread: no callback runs after this
  }
  bool DeviceWanted(int64_t count) override {
    if (!wake_reader_ || connection_ == nullptr) return false;
    connection_->InterruptPacingIf([this, count] { return pacing_.Want(count, Queue().DeliveredCount()); });
    return true;
  }
  // The server may have restarted with other sources: the name is looked up anew.
  bool ReopenDevice(std::string& why) override {
    CloseDevice();
    return OpenDevice(why);
  }

 private:
  bool OpenDevice(std::string& why) {
    stream_failed_.store(false, std::memory_order_release);
    // A new stream starts a new block and a new count.
    block_fill_ = 0;
    received_ = 0;
    running_ = false;
    connection_ = std::make_unique<PulseConnection>();
    if (!connection_->Connect(kClientName, why)) {
      connection_.reset();
      return false;
    }
    bool connected = false;
    {
      PulseConnection::Locked locked(*connection_);
      connected = ConnectStream(locked, why);
    }
    if (!connected) CloseDevice();
    return connected;
  }

  bool ConnectStream(PulseConnection::Locked& locked, std::string& why) {
    const std::string shown =
        device_name_.empty() ? "the default capture device" : "capture device '" + device_name_ + "'";
    std::string source_name;  // empty: the server's default source
    if (!device_name_.empty()) {
      std::vector<PulseSource> sources;
      if (!QueryPulseSources(*connection_, locked, sources, why)) return false;
      const std::optional<std::string> found = FindPulseSource(sources, device_name_);
      if (!found) {
        why = shown + " cannot be opened (the sound server has no such source)";
        return false;
      }
      source_name = *found;
    }
    const pa_sample_spec spec{PA_SAMPLE_U8, kCaptureRateHz, 1};
    stream_ = pa_stream_new(connection_->Context(), kStreamName, &spec, nullptr);
    if (stream_ == nullptr) {
      why = shown + " cannot be opened (" + connection_->ErrorText() + ")";
      return false;
    }
    pa_stream_set_state_callback(stream_, &PulseAudioInput::OnStreamState, this);
    pa_stream_set_read_callback(stream_, &PulseAudioInput::OnReadable, this);
    // Only fragsize concerns a record stream; the rest is left to the server.
    pa_buffer_attr attributes{};
    attributes.maxlength = attributes.tlength = attributes.prebuf = attributes.minreq = UINT32_MAX;
    attributes.fragsize = kFragmentBytes;
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_record(stream_, source_name.empty() ? nullptr : source_name.c_str(), &attributes,
                                 flags) < 0 ||
        !connection_->WaitUntil(locked,
                                [this] {
                                  const pa_stream_state_t state = pa_stream_get_state(stream_);
                                  return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
                                }) ||
        pa_stream_get_state(stream_) != PA_STREAM_READY) {
      why = shown + " cannot be opened (" + connection_->ErrorText() + ")";
      return false;
    }
    return true;
  }

  // The stream runs from its opening on, as SDL's does, and what comes while the card does not take
  // it is let go: a stream opened corked and uncorked at the card's start first waits for the source,
  // which put some 10 ms on the first row.
  void Run(bool running) {
    if (connection_ == nullptr || stream_ == nullptr) return;
    PulseConnection::Locked locked(*connection_);
    running_ = running;
    // The stream position starts on a block boundary at every resumption.
    block_fill_ = 0;
    received_ = 0;
    pacing_.Restart(Queue().DeliveredCount());
    connection_->PaceUntil(Clock::time_point{});
  }

  // On the event thread: hands on every whole block now in; a hole in the stream is silence.
  // Each block is stamped with when the packet that completed it could have come in at the soonest.
  void TakeSamples(const uint8_t* samples, size_t count, double now_us) {
    received_ += static_cast<int64_t>(count);
    const auto arrival_us = static_cast<int64_t>(pacing_.StampUs(now_us, received_));
    while (count > 0) {
      const size_t taken = std::min(count, kBlockSamples - block_fill_);
      if (samples != nullptr) {
        std::memcpy(block_.data() + block_fill_, samples, taken);
        samples += taken;
      } else {
        std::fill_n(block_.data() + block_fill_, taken, kSilence);
      }
      block_fill_ += taken;
      count -= taken;
      if (block_fill_ == kBlockSamples) {
        Queue().Push(block_, arrival_us);
        block_fill_ = 0;
      }
    }
  }

  static void OnReadable(pa_stream* stream, size_t /*bytes*/, void* user_data) {
    auto* self = static_cast<PulseAudioInput*>(user_data);
    const double now_us = std::chrono::duration<double, std::micro>(Clock::now().time_since_epoch()).count();
    const void* data = nullptr;
    size_t length = 0;
    while (pa_stream_peek(stream, &data, &length) == 0 && length > 0) {
      if (self->running_) self->TakeSamples(static_cast<const uint8_t*>(data), length, now_us);
      pa_stream_drop(stream);
    }
    if (!self->running_) return;
    const int64_t delivered = self->Queue().DeliveredCount();
    if (self->pacing_.ShouldWake(delivered) && self->wake_reader_) self->wake_reader_();
    const double until_us = self->pacing_.Read(now_us, self->received_, delivered);
    self->connection_->PaceUntil(Clock::time_point(
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::micro>(until_us))));
  }

  static void OnStreamState(pa_stream* stream, void* user_data) {
    auto* self = static_cast<PulseAudioInput*>(user_data);
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
      self->stream_failed_.store(true, std::memory_order_release);
      self->connection_->PaceUntil(Clock::time_point{});
    }
    self->connection_->Signal();
  }

  std::string device_name_;
  std::unique_ptr<PulseConnection> connection_;
  pa_stream* stream_ = nullptr;
  std::atomic<bool> stream_failed_{false};
  // What follows is touched with the connection's lock held.
  bool running_ = false;
  std::array<uint8_t, kBlockSamples> block_{};  // the block being filled
  size_t block_fill_ = 0;
  int64_t received_ = 0;  // samples received since the stream was opened, holes included
  PulseReadPacing pacing_{static_cast<double>(kCaptureRateHz), static_cast<int64_t>(kBlockSamples)};
  std::function<void()> wake_reader_;  // wakes the program's thread; any thread may call it
};

}  // namespace

bool PulseServerReachable() {
  PulseConnection connection;
  std::string why;
  return connection.Connect(kClientName, why);
}

std::unique_ptr<platform::AudioSource> OpenPulseAudioInput(const std::string& device_name, std::string& why,
                                                           std::function<void()> wake_reader) {
  auto input = std::make_unique<PulseAudioInput>(std::move(wake_reader));
  if (!input->Open(device_name, why)) return nullptr;
  return input;
}

platform::CaptureDeviceList ListPulseCaptureDevices() {
  platform::CaptureDeviceList devices;
  PulseConnection connection;
  std::string why;
  if (!connection.Connect(kClientName, why)) {
    devices.unreachable = why;
    return devices;
  }
  PulseConnection::Locked locked(connection);
  std::vector<PulseSource> sources;
  std::string default_source;
  if (!QueryPulseSources(connection, locked, sources, why) ||
      !QueryPulseDefaultSource(connection, locked, default_source, why)) {
    devices.unreachable = why;
    return devices;
  }
  return CaptureDevicesFromPulse(sources, default_source);
}

}  // namespace talven::host
