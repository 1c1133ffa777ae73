#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace talven::host::wire {

// The connection to the sound server: a local stream socket, non-blocking once connected.
class WireSocket {
 public:
  WireSocket() = default;
  ~WireSocket() { Close(); }
  WireSocket(const WireSocket&) = delete;
  WireSocket& operator=(const WireSocket&) = delete;

  // False, with the system's reason in `why`, when nothing listens at the path.
  bool Connect(const std::string& path, std::string& why);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // Sends all the bytes, waiting up to `timeout_ms` for room. With credentials, the first message
  // carries this process's user, which lets a server of the same user take the client without a cookie.
  bool Send(std::span<const uint8_t> bytes, bool with_credentials, int timeout_ms);

  enum class ReadResult { kData, kNothing, kClosed };
  // One read of what is waiting, into `buffer`; `count` bytes came. kClosed when the server has gone.
  ReadResult ReadSome(std::span<uint8_t> buffer, size_t& count);
  // Waits up to `timeout_ms` for something to read (or the end); false when nothing came.
  bool WaitReadable(int timeout_ms);

 private:
  int fd_ = -1;
};

}  // namespace talven::host::wire
