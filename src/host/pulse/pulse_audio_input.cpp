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
#include "host/pulse/pulse_source_names.h"
#include "host/pulse/pulse_source_query.h"

namespace talven::host {

namespace {

using Clock = PulseConnection::Clock;

constexpr auto kCaptureRateHz = static_cast<uint32_t>(platform::LiveAudioSource::kDeviceRateHz);
// Samples are handed on in blocks of a power-of-two length, so the stream's halves end on block
// boundaries and are due as each block arrives (31 ms; 512 costs less CPU where the server sends many
// small packets, but the stream then starts a block later and the first row comes about 35 ms later:
// see the README).
constexpr size_t kBlockSamples = 256;
// The server is asked for 31 ms fragments. Where this stream alone sets the source's pace (a
// microphone) that bounds how long a half's last sample waits in the server; where others set it (an
// output's monitor), the server sends whatever its source produces, as often as every 5 ms, and the
// pacing below gathers those up.
constexpr uint32_t kFragmentBytes = 256;  // one byte a sample
// The server's packets are gathered up (PulseConnection::PaceUntil) only when a block takes at least
// this many of them; with fewer there is little to gain and a wake-up to lose.
constexpr double kPacketsPerBlockToPace = 3.0;
// The pacing ends this long before the next block's last sample can come in at the soonest, so that
// sample's packet is read as it comes: without a prompt read now and then, the earliest-arrival line
// below would only ever move later.
constexpr double kPaceLeadUs = 1'000.0;
// How fast the typical packet size forgets a large packet, per packet.
constexpr double kPacketSizeDecay = 0.98;
// How fast the earliest-arrival line may move later, following a sound card slower than its rate;
// far more than any card's drift.
constexpr double kArrivalLineRelaxPerSecond = 0.002;
constexpr const char* kClientName = "talven";
constexpr const char* kStreamName = "capture";

// A capture stream of the pulse server behind a live source. The connection's event thread pushes
// whole blocks into the queue; the program's thread only starts and stops taking them and watches
// whether it failed.
class PulseAudioInput final : public platform::LiveAudioSource {
 public:
  PulseAudioInput() : LiveAudioSource(SteadyClockMicros, kCaptureRateHz) {}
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
    {
      PulseConnection::Locked locked(*connection_);
      if (stream_ != nullptr) {
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_read_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
      }
    }
    connection_.reset();  // ends the event thread: no callback runs after this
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
    typical_packet_ = static_cast<double>(kBlockSamples);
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
    has_arrival_line_ = false;
    connection_->PaceUntil(Clock::time_point{});
  }

  // On the event thread: hands on every whole block now in; a hole in the stream is silence.
  void TakeSamples(const uint8_t* samples, size_t count, int64_t arrival_us) {
    received_ += static_cast<int64_t>(count);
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

  // On the event thread: when the server sends many small packets a block, those before the block's
  // last one need not be read one by one. The earliest-arrival line (when a sample could have come in
  // at the soonest, from the reads that came soonest after their samples) tells when the next block's
  // last sample can come in; the packets until shortly before then are read in one go, and the rest
  // as they come. A paced read that finds more than it expected pulls the line earlier by itself.
  void PaceToNextBlock(Clock::time_point now) {
    const auto rate = static_cast<double>(kCaptureRateHz);
    const double now_us = std::chrono::duration<double, std::micro>(now.time_since_epoch()).count();
    const double line_us = now_us - static_cast<double>(received_) * 1e6 / rate;
    arrival_line_us_ =
        has_arrival_line_
            ? std::min(arrival_line_us_ + kArrivalLineRelaxPerSecond * (now_us - last_read_us_), line_us)
            : line_us;
    has_arrival_line_ = true;
    last_read_us_ = now_us;
    if (typical_packet_ * kPacketsPerBlockToPace > static_cast<double>(kBlockSamples)) {
      connection_->PaceUntil(Clock::time_point{});
      return;
    }
    const auto next_block_end = static_cast<double>(received_ - static_cast<int64_t>(block_fill_) +
                                                    static_cast<int64_t>(kBlockSamples));
    // Never longer than a block from now, whatever the line says.
    const double until_us = std::min(arrival_line_us_ + next_block_end * 1e6 / rate - kPaceLeadUs,
                                     now_us + static_cast<double>(kBlockSamples) * 1e6 / rate);
    connection_->PaceUntil(Clock::time_point(
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::micro>(until_us))));
  }

  static void OnReadable(pa_stream* stream, size_t /*bytes*/, void* user_data) {
    auto* self = static_cast<PulseAudioInput*>(user_data);
    const Clock::time_point now = Clock::now();
    const int64_t arrival_us =
        std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    const void* data = nullptr;
    size_t length = 0;
    while (pa_stream_peek(stream, &data, &length) == 0 && length > 0) {
      if (self->running_) {
        self->typical_packet_ =
            std::max(static_cast<double>(length), self->typical_packet_ * kPacketSizeDecay);
        self->TakeSamples(static_cast<const uint8_t*>(data), length, arrival_us);
      }
      pa_stream_drop(stream);
    }
    if (self->running_) self->PaceToNextBlock(now);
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
  double typical_packet_ =
      static_cast<double>(kBlockSamples);  // samples in a packet, large ones weighing most
  bool has_arrival_line_ = false;
  double arrival_line_us_ = 0.0;  // steady-clock time at which sample 0 could have come in
  double last_read_us_ = 0.0;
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
