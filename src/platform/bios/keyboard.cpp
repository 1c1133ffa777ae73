#include "platform/bios/keyboard.h"

#include "platform/host_link/host_link.h"
#include "platform/host_link/quit_request.h"

namespace talven::platform {

void Keyboard::PushAscii(uint8_t code) {
  if (buffer_.size() < kCapacity) buffer_.push_back({code, 0});
}

void Keyboard::PushExtended(uint8_t scan_code) {
  if (buffer_.size() < kCapacity) buffer_.push_back({0, scan_code});
}

void Keyboard::PushCtrlBreak() {
  // With the break check off Ctrl-Break is simply swallowed; with it on the BIOS would end the
  // program, which neither program allows, so it is swallowed either way.
}

bool Keyboard::KeyPressed() {
  if (pending_scan_ || !buffer_.empty()) return true;
  host_.Service();
  return !buffer_.empty();
}

bool Keyboard::KeyPressedWhileWaiting() {
  if (KeyPressed()) return true;
  host_.InputAwaited();
  if (!buffer_.empty()) return true;
  EndIfQuitRequested(host_, program_exit_);
  return false;
}

uint8_t Keyboard::ReadKey() {
  if (pending_scan_) {
    pending_scan_ = false;
    return pending_scan_code_;
  }
  while (buffer_.empty()) {
    host_.Service();
    if (!buffer_.empty()) break;
    EndIfQuitRequested(host_, program_exit_);
    host_.WaitForInput();
  }
  const Entry entry = buffer_.front();
  buffer_.pop_front();
  if (entry.ascii == 0) {
    pending_scan_ = true;
    pending_scan_code_ = entry.scan;
  }
  return entry.ascii;
}

}  // namespace talven::platform
