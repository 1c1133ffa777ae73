#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "host/clock/real_time_base.h"
#include "host/sdl/page_changes.h"
#include "host/sdl/sdl_speaker.h"
#include "host/sdl/sdl_window.h"
#include "platform/bios/bios_key_mapping.h"
#include "platform/host_link/host_link.h"
#include "platform/host_link/program_exit.h"

union SDL_Event;

namespace talven::platform {
class Machine;
}

namespace talven::host {

struct SdlHostOptions {
  std::string title = "talven";  // the window title, exactly
  int scale = 0;                 // whole multiple of 640x480; 0 fits the desktop
  bool fullscreen = false;       // desktop fullscreen from the start
  platform::RealTimeBase::Zone clock_zone = platform::RealTimeBase::Zone::kLocal;  // the PC's time of day
};

// The real machine under the PC: a window showing the video, the keyboard and mouse feeding the BIOS
// buffer and the mouse driver, the speaker on the sound output, and real time.
// Use: construct, build the Machine on it, Attach(machine), then Open().
class SdlHost final : public platform::HostLink {
 public:
  explicit SdlHost(SdlHostOptions options);
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;
  ~SdlHost() override;

  // The machine whose video is shown and whose keyboard and mouse get the input. Also registers
  // Close() as an exit procedure, so the window and sound close before the process ends.
  void Attach(platform::Machine& machine);
  // Opens the window. Returns false, with the reason in *error, when no window can be opened (no
  // display): the host then keeps time and does nothing else.
  bool Open(std::string* error);
  void Close();
  bool IsOpen() const { return window_.IsOpen(); }

  platform::TimeBase& Time() override { return time_; }
  void Service() override;
  void SleepUntil(int64_t deadline_us) override;
  void WaitForInput() override;
  void SetSpeakerTone(int frequency_hz) override;
  // Ends a wait of the program's thread (SleepUntil, WaitForInput) early; safe from any thread, and
  // a no-op while no window is open.
  void WakeFromAnyThread();
  // The child's window takes over: this one is hidden until the child ends.
  void ChildProgramRunning(bool running) override;

 private:
  // Handles `first` (an event already taken from the queue), if given, and every event waiting.
  void PumpEvents(const SDL_Event* first = nullptr);
  // Sleeps until an event comes or the deadline passes, waking to present a frame that is due;
  // true when an event came (it has been handled). A wait for input also ends on a quit request.
  bool WaitForEvent(int64_t deadline_us, bool ends_on_quit = false);
  // The X server went away: one line, and the program ends without another call to the display.
  [[noreturn]] void DisplayLost(std::string_view display_name);
  void HandleEvent(const SDL_Event& event);
  void HandleKeyDown(const SDL_Event& event);
  void MoveMouse(int window_x, int window_y);
  // Shows or hides the window's arrow with the mouse driver's pointer, and moves it where the program
  // put the driver's pointer.
  void FollowDriverPointer();
  // Shows what changed: at once when the program waits (`waiting`), and while it is busy once the
  // change is a 60th of a second old; never more often than 60 times a second.
  void PresentIfDue(int64_t now_us, bool waiting);

  SdlHostOptions options_;
  platform::RealTimeBase time_;
  SdlWindow window_;
  PageChanges shown_;  // what the window shows, rendered from the video row by row
  SdlSpeaker speaker_;
  platform::BiosKeyTranslator keys_;
  platform::Machine* machine_ = nullptr;
  platform::ExitProcedure close_at_exit_;
  bool video_started_ = false;
  int64_t next_service_us_ = 0;
  int64_t next_present_us_ = 0;
  bool present_deferred_ = false;          // a change waits for the next frame slot
  std::optional<int64_t> change_seen_us_;  // when a change not yet shown was first seen
  uint64_t presented_change_count_ = 0;
  bool presented_once_ = false;
  bool present_again_ = false;
  uint16_t pressed_this_pump_ = 0;  // mouse button bits pressed in the current pump
  uint16_t deferred_releases_ = 0;  // button bits to release at the next pump

  std::mutex wake_mutex_;                     // keeps a wake from racing the event queue's end
  std::atomic<bool> wakes_delivered_{false};  // the event queue runs: wakes go through

  // The window arrow's state as last set; empty: not set yet.
  std::optional<bool> cursor_shown_;
};

}  // namespace talven::host
