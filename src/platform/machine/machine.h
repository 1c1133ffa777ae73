#pragma once
#include <iosfwd>
#include <string_view>

#include "platform/bios/keyboard.h"
#include "platform/devices/dma_controller.h"
#include "platform/devices/physical_memory.h"
#include "platform/devices/pointer_buttons.h"
#include "platform/devices/port_bus.h"
#include "platform/devices/sound_blaster_dsp.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/program_exec.h"
#include "platform/host_link/host_link.h"
#include "platform/host_link/program_exit.h"
#include "platform/mouse/host_mouse.h"
#include "platform/mouse/mouse_driver.h"
#include "platform/time/clock.h"
#include "platform/video/video.h"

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
  // The mouse driver's int 33h services, on the host mouse.
  MouseDriver& MouseServices() { return mouse_driver_; }
  // The I/O ports, the memory DMA reaches, the DMA controller and the sound card on them.
  PortBus& Ports() { return port_bus_; }
  PhysicalMemory& Memory() { return physical_memory_; }
  DmaController& Dma() { return dma_controller_; }
  SoundBlasterDsp& SoundCard() { return sound_blaster_; }
  // DOS file services on the current directory, and the heap figure DOS programs ask for.
  DosFiles& Files() { return dos_files_; }
  // DOS's load and execute, with the built-in command interpreter writing to the text screen.
  ProgramExec& Exec() { return program_exec_; }

  // One line on standard output; DOS also shows it on the text screen.
  void WriteLine(std::string_view line);
  // Millisecond delay; the host stays serviced meanwhile. A quit request ends the program here.
  void DelayMs(int milliseconds);
  // A wait for the keyboard or the mouse that found nothing: the host sleeps until input may have
  // come (WaitForInput), and a quit request ends the program here.
  void WaitForInput();
  // The PC speaker.
  void Sound(int frequency_hz) { host_.SetSpeakerTone(frequency_hz); }
  void NoSound() { host_.SetSpeakerTone(0); }
  // The DOS clock and date.
  DosDateTime Now() { return host_.Time().LocalNow(); }

 private:
  // The host mouse's buttons, which tell the DMA controller's pacing whether the pointer is in use.
  class HostMouseButtons final : public PointerButtons {
   public:
    explicit HostMouseButtons(const HostMouse& mouse) : mouse_(mouse) {}
    bool AnyButtonHeld() const override { return mouse_.buttons != 0; }

   private:
    const HostMouse& mouse_;
  };

  HostLink& host_;
  ProgramExit& program_exit_;
  std::ostream& standard_output_;
  Video video_;
  Keyboard keyboard_;
  HostMouse mouse_;
  HostMouseButtons mouse_buttons_{mouse_};
  MouseDriver mouse_driver_{mouse_, video_};
  PortBus port_bus_;
  PhysicalMemory physical_memory_;
  DmaController dma_controller_{host_, physical_memory_, port_bus_, &mouse_buttons_};
  SoundBlasterDsp sound_blaster_{port_bus_, dma_controller_, host_.Time()};
  DosFiles dos_files_;
  ProgramExec program_exec_{host_, program_exit_, dos_files_,
                            [this](std::string_view line) { video_.WriteTextLine(line); }};
};

}  // namespace talven::platform
