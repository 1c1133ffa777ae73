#pragma once
#include <iosfwd>
#include <string_view>

#include "platform/clock.h"
#include "platform/host_link.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/program_exit.h"
#include "platform/video.h"

namespace talven::platform {

// The PC the program logic runs on: its devices and DOS/BIOS services, on top of a host.
class Machine {
 public:
  Machine(HostLink& host, ProgramExit& program_exit, std::ostream& standard_output);

  HostLink& Host() { return host_; }
  TimeBase& Time() { return host_.Time(); }
  ProgramExit& Exit() { return program_exit_; }
  Video& Screen() { return video_; }
  Keyboard& Keys() { return keyboard_; }
  HostMouse& Mouse() { return mouse_; }

  // One line on standard output; DOS also shows it on the text screen.
  void WriteLine(std::string_view line);
  // Millisecond delay; the host stays serviced meanwhile.
  void DelayMs(int milliseconds);
  // The PC speaker.
  void Sound(int frequency_hz) { host_.SetSpeakerTone(frequency_hz); }
  void NoSound() { host_.SetSpeakerTone(0); }
  // The DOS clock and date.
  DosDateTime Now() { return host_.Time().LocalNow(); }

 private:
  HostLink& host_;
  ProgramExit& program_exit_;
  std::ostream& standard_output_;
  Video video_;
  Keyboard keyboard_;
  HostMouse mouse_;
};

}  // namespace talven::platform
