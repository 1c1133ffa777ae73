#include "host/pulse/pulse_audio_input.h"

#include <pulse/stream.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <span>
#include <thread>

#include "host/pulse/pulse_connection.h"
#include "host/pulse/pulse_source_names.h"
#include "host/pulse/pulse_source_query.h"
#include "platform/audio_live_source.h"

namespace talven::host {

namespace {

constexpr uint32_t kCaptureRateHz = 8197;  // the card's 8196.7 Hz, as near as a device rate goes
// Samples are handed on in blocks of a power-of-two length, so the stream's halves end on block
// boundaries and are due as each block arrives. The server is asked to send them as such too:
// every packet wakes this process, and fewer, larger ones cost less.
constexpr size_t kBlockSamples = 256;
constexpr uint32_t kFragmentBytes = kBlockSamples;  // one byte a sample
constexpr const char* kClientName = "talven";
constexpr const char* kStreamName = "capture";

int64_t SteadyMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A capture stream of the pulse server behind a live source. The server's thread (the connection's
// loop) pushes whole blocks into the queue; the program's thread only corks and uncorks the stream and
// watches whether it failed.
class PulseAudioInput final : public platform::LiveAudioSource {
 public:
  PulseAudioInput() : LiveAudioSource(SteadyMicros, kCaptureRateHz) {}
  ~PulseAudioInput() override { CloseDevice(); }
  PulseAudioInput(const PulseAudioInput&) = delete;
  PulseAudioInput& operator=(const PulseAudioInput&) = delete;

  bool Open(const std::string& device_name, std::string& why) {
    device_name_ = device_name;
    return OpenDevice(why);
  }

 protected:
  void ResumeDevice() override { Cork(false); }
  void PauseDevice() override { Cork(true); }
  bool WaitForDevice(int64_t micros) override {
    std::this_thread::sleep_for(std::chrono::microseconds(micros));
    return true;
  }
  bool DeviceLost() override {
    return connection_ == nullptr || connection_->Failed() || stream_failed_.load(std::memory_order_acquire);
  }
  void CloseDevice() override {
    if (connection_ == nullptr) return;
    {
      PulseConnection::Locked lock(*connection_);
      if (stream_ != nullptr) {
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_read_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
      }
    }
    connection_.reset();  // joins the loop's thread: no callback runs after this
  }
  // The server may have restarted with other sources: the name is looked up anew.
  bool ReopenDevice(std::string& why) override {
    CloseDevice();
    return OpenDevice(why);
  }

 private:
  bool OpenDevice(std::string& why) {
    stream_failed_.store(false, std::memory_order_release);
    block_fill_ = 0;  // a new stream starts a new block
    connection_ = std::make_unique<PulseConnection>();
    if (!connection_->Connect(kClientName, why)) {
      connection_.reset();
      return false;
    }
    bool connected = false;
    {
      PulseConnection::Locked lock(*connection_);
      connected = ConnectStream(why);
    }
    if (!connected) CloseDevice();
    return connected;
  }

  // With the lock held.
  bool ConnectStream(std::string& why) {
    const std::string shown = device_name_.empty() ? "the default capture device" : "capture device '" + device_name_ + "'";
    std::string source_name;  // empty: the server's default source
    if (!device_name_.empty()) {
      std::vector<PulseSource> sources;
      if (!QueryPulseSources(*connection_, sources, why)) return false;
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
    // Only fragsize matters for a record stream; the rest is left to the server.
    pa_buffer_attr attributes{};
    attributes.maxlength = attributes.tlength = attributes.prebuf = attributes.minreq = UINT32_MAX;
    attributes.fragsize = kFragmentBytes;
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_record(stream_, source_name.empty() ? nullptr : source_name.c_str(), &attributes,
                                 flags) < 0 ||
        !connection_->WaitUntil([this] {
          const pa_stream_state_t state = pa_stream_get_state(stream_);
          return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
        }) ||
        pa_stream_get_state(stream_) != PA_STREAM_READY) {
      why = shown + " cannot be opened (" + connection_->ErrorText() + ")";
      return false;
    }
    return true;
  }

  void Cork(bool pause) {
    if (connection_ == nullptr || stream_ == nullptr) return;
    PulseConnection::Locked lock(*connection_);
    // Nothing waits for the answer: a failure shows as a failed stream.
    if (pa_operation* operation = pa_stream_cork(stream_, pause ? 1 : 0, nullptr, nullptr)) {
      pa_operation_unref(operation);
    }
  }

  // On the loop's thread: hands on every whole block now in; a hole in the stream is silence.
  void TakeSamples(const uint8_t* samples, size_t count, int64_t arrival_us) {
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
    const int64_t arrival_us = SteadyMicros();
    const void* data = nullptr;
    size_t length = 0;
    while (pa_stream_peek(stream, &data, &length) == 0 && length > 0) {
      self->TakeSamples(static_cast<const uint8_t*>(data), length, arrival_us);
      pa_stream_drop(stream);
    }
  }

  static void OnStreamState(pa_stream* stream, void* user_data) {
    auto* self = static_cast<PulseAudioInput*>(user_data);
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
      self->stream_failed_.store(true, std::memory_order_release);
    }
    self->connection_->Signal();
  }

  std::string device_name_;
  std::unique_ptr<PulseConnection> connection_;
  pa_stream* stream_ = nullptr;
  std::atomic<bool> stream_failed_{false};
  std::array<uint8_t, kBlockSamples> block_{};  // the block being filled, on the loop's thread
  size_t block_fill_ = 0;
};

}  // namespace

bool PulseServerReachable() {
  PulseConnection connection;
  std::string why;
  return connection.Connect(kClientName, why);
}

std::unique_ptr<platform::AudioSource> OpenPulseAudioInput(const std::string& device_name, std::string& why) {
  auto input = std::make_unique<PulseAudioInput>();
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
  PulseConnection::Locked lock(connection);
  std::vector<PulseSource> sources;
  std::string default_source;
  if (!QueryPulseSources(connection, sources, why) || !QueryPulseDefaultSource(connection, default_source, why)) {
    devices.unreachable = why;
    return devices;
  }
  return CaptureDevicesFromPulse(sources, default_source);
}

}  // namespace talven::host
