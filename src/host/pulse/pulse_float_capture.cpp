#include "host/pulse/pulse_float_capture.h"

#include <pulse/stream.h>

#include <chrono>
#include <vector>

#include "host/pulse/pulse_connection.h"
#include "host/pulse/pulse_source_names.h"
#include "host/pulse/pulse_source_query.h"

namespace talven::host {

namespace {
constexpr const char* kStationClientName = "talgrab";
constexpr const char* kStationStreamName = "station capture";
// A tenth of a second a fragment, and the event thread paced to read no more often: the station draws
// a column a second, so a shorter wait buys nothing and each wake-up costs.
constexpr double kFragmentSeconds = 0.1;
// Reads count as caught up with the server while what came in lags the clock by less than this: the
// first packet's own length and the server's jitter.
constexpr double kCaughtUpSeconds = 0.05;
}  // namespace

PulseFloatCapture::PulseFloatCapture() = default;

PulseFloatCapture::~PulseFloatCapture() { Close(); }

bool PulseFloatCapture::Open(const std::string& device_name, double rate_hz, Receiver receiver,
                             std::string& why) {
  Close();
  receiver_ = std::move(receiver);
  rate_hz_ = rate_hz;
  first_arrival_us_ = -1;
  received_ = 0;
  stream_failed_.store(false, std::memory_order_release);
  connection_ = std::make_unique<PulseConnection>();
  if (!connection_->Connect(kStationClientName, why)) {
    connection_.reset();
    return false;
  }
  const std::string shown =
      device_name.empty() ? "the default capture device" : "capture device '" + device_name + "'";
  bool ready = false;
  {
    PulseConnection::Locked locked(*connection_);
    std::string source_name;
    bool found = true;
    if (!device_name.empty()) {
      std::vector<PulseSource> sources;
      if (!QueryPulseSources(*connection_, locked, sources, why)) {
        found = false;
      } else if (const std::optional<std::string> name = FindPulseSource(sources, device_name)) {
        source_name = *name;
      } else {
        why = shown + " cannot be opened (the sound server has no such source)";
        found = false;
      }
    }
    if (found) {
      const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<uint32_t>(rate_hz), 1};
      stream_ = pa_stream_new(connection_->Context(), kStationStreamName, &spec, nullptr);
      if (stream_ != nullptr) {
        pa_stream_set_state_callback(stream_, &PulseFloatCapture::OnStreamState, this);
        pa_stream_set_read_callback(stream_, &PulseFloatCapture::OnReadable, this);
        pa_buffer_attr attributes{};
        attributes.maxlength = attributes.tlength = attributes.prebuf = attributes.minreq = UINT32_MAX;
        attributes.fragsize = static_cast<uint32_t>(kFragmentSeconds * rate_hz) * sizeof(float);
        ready = pa_stream_connect_record(stream_, source_name.empty() ? nullptr : source_name.c_str(),
                                         &attributes, PA_STREAM_ADJUST_LATENCY) == 0 &&
                connection_->WaitUntil(locked,
                                       [this] {
                                         const pa_stream_state_t state = pa_stream_get_state(stream_);
                                         return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
                                       }) &&
                pa_stream_get_state(stream_) == PA_STREAM_READY;
      }
      if (!ready) why = shown + " cannot be opened (" + connection_->ErrorText() + ")";
    }
  }
  if (!ready) Close();
  return ready;
}

void PulseFloatCapture::Close() {
  if (connection_ == nullptr) return;
  ReleaseStream(*connection_, stream_);
  connection_.reset();  // ends the event thread: no callback runs after this
}

bool PulseFloatCapture::Lost() const {
  return connection_ == nullptr || connection_->Failed() || stream_failed_.load(std::memory_order_acquire);
}

void PulseFloatCapture::OnReadable(pa_stream* stream, size_t /*bytes*/, void* user_data) {
  auto* self = static_cast<PulseFloatCapture*>(user_data);
  const auto now = std::chrono::steady_clock::now();
  const int64_t arrival_us =
      std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
  const void* data = nullptr;
  size_t length = 0;
  while (pa_stream_peek(stream, &data, &length) == 0 && length > 0) {
    const size_t count = length / sizeof(float);
    self->received_ += static_cast<int64_t>(count);
    if (data != nullptr) {
      self->receiver_(std::span<const float>(static_cast<const float*>(data), count), 0, arrival_us);
    } else {
      self->receiver_({}, static_cast<int64_t>(count), arrival_us);
    }
    pa_stream_drop(stream);
  }
  // Whatever pace another client sets the source to (a packet every few milliseconds), the thread
  // looks again only a fragment from now and reads what came meanwhile then, one packet after
  // another without pacing until it has caught up: a read takes one packet, so pacing every read
  // would fall behind the server.
  if (self->first_arrival_us_ < 0) self->first_arrival_us_ = arrival_us;
  const double behind_s = static_cast<double>(arrival_us - self->first_arrival_us_) / 1e6 -
                          static_cast<double>(self->received_) / self->rate_hz_;
  self->connection_->PaceUntil(behind_s < kCaughtUpSeconds
                                   ? now + std::chrono::duration_cast<PulseConnection::Clock::duration>(
                                               std::chrono::duration<double>(kFragmentSeconds))
                                   : PulseConnection::Clock::time_point{});
}

void PulseFloatCapture::OnStreamState(pa_stream* stream, void* user_data) {
  auto* self = static_cast<PulseFloatCapture*>(user_data);
  if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
    self->stream_failed_.store(true, std::memory_order_release);
  self->connection_->Signal();
}

}  // namespace talven::host
