/*
 * Carries bytes over one Unix stream socket, whose descriptor this class owns. Connect comes first
 * and leaves the descriptor non-blocking, so the waiting is done in poll: Send waits there for
 * room, and a reader calls WaitReadable before ReadSome. Calls to send, read or wait for reading
 * that a signal interrupts are tried again.
 */
#include "host/pulse_wire/wire_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace talven::host::wire {

bool WireSocket::Connect(const std::string& path, std::string& why) {
  // Connecting again drops the old descriptor instead of leaking it.
  Close();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The equal case is refused too, since the copy below needs one more byte for the terminating
  // null.
  if (path.size() >= sizeof(address.sun_path)) {
    why = "the socket path is too long";
    return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    why = std::strerror(errno);  // NOLINT(concurrency-mt-unsafe): the capture's own thread only
    return false;
  }
  // The connection of a local socket completes at once or fails: no waiting needed.
  if (connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK) != 0) {
    // Read before Close, which may overwrite errno.
    why = std::strerror(errno);  // NOLINT(concurrency-mt-unsafe)
    Close();
    return false;
  }
  return true;
}

void WireSocket::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool WireSocket::Send(std::span<const uint8_t> bytes, bool with_credentials, int timeout_ms) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    iovec part{const_cast<uint8_t*>(bytes.data() + sent), bytes.size() - sent};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))] = {};
    // Only the first bytes carry the credentials: after a partial send `sent` is no longer 0. A
    // first try that found no room attaches them again.
    if (with_credentials && sent == 0) {
      message.msg_control = control;
      message.msg_controllen = sizeof(control);
      cmsghdr* header = CMSG_FIRSTHDR(&message);
      header->cmsg_level = SOL_SOCKET;
      header->cmsg_type = SCM_CREDENTIALS;
      header->cmsg_len = CMSG_LEN(sizeof(ucred));
      const ucred credentials{getpid(), getuid(), getgid()};
      std::memcpy(CMSG_DATA(header), &credentials, sizeof(credentials));
    }
    // With MSG_NOSIGNAL a vanished server gives an error here instead of a SIGPIPE that could end
    // the process.
    const ssize_t count = sendmsg(fd_, &message, MSG_NOSIGNAL);
    if (count > 0) {
      sent += static_cast<size_t>(count);
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd waiting{fd_, POLLOUT, 0};
      // The timeout starts anew at each wait, so a long send to a slow reader may take longer in
      // all.
      if (poll(&waiting, 1, timeout_ms) > 0) continue;
    }
    // Some of the bytes may already have gone out by now.
    return false;
  }
  return true;
}

WireSocket::ReadResult WireSocket::ReadSome(std::span<uint8_t> buffer, size_t& count) {
  count = 0;
  for (;;) {
    const ssize_t got = read(fd_, buffer.data(), buffer.size());
    if (got > 0) {
      count = static_cast<size_t>(got);
      return ReadResult::kData;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return ReadResult::kNothing;
    // A read of 0 bytes means the other end closed. An empty buffer would also read 0, so the
    // caller must pass one with room.
    return ReadResult::kClosed;
  }
}

bool WireSocket::WaitReadable(int timeout_ms) {
  pollfd waiting{fd_, POLLIN, 0};
  for (;;) {
    const int ready = poll(&waiting, 1, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    // poll also reports a hang-up as ready, so the ReadSome that follows can find the end.
    return ready > 0;
  }
}

}  // namespace talven::host::wire
