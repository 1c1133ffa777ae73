#include "host/sdl/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <utility>

#include "host/sdl/sdl_key_codes.h"
#include "host/sdl/sdl_video_start.h"
#include "host/sdl/x11_display_loss.h"
#include "platform/machine/machine.h"

namespace talven::host {

namespace {
// The capture's polling loop calls Service thousands of times a second; events need far less.
constexpr int64_t kServiceIntervalUs = 4000;
constexpr int64_t kPresentIntervalUs = 1'000'000 / 60;
// A key wait wakes for input and for frames due; this only bounds a wait nothing else ends.
constexpr int64_t kInputWaitUs = 250'000;
constexpr int64_t kMicrosPerMilli = 1000;
constexpr int kDisplayLostExitCode = 1;

uint16_t MouseButtonBit(Uint8 sdl_button) {
  if (sdl_button == SDL_BUTTON_LEFT) return 1;
  if (sdl_button == SDL_BUTTON_RIGHT) return 2;
  return 0;
}
}  // namespace

SdlHost::SdlHost(SdlHostOptions options) : options_(std::move(options)), time_(options_.clock_zone) {
  // The host catches the quit signals itself (CatchQuitSignals, host/signals); SDL's handlers would only
  // turn them into the same request later.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

SdlHost::~SdlHost() { Close(); }

void SdlHost::Attach(platform::Machine& machine) {
  machine_ = &machine;
  close_at_exit_ = machine.Exit().AddExitProcedure([this] { Close(); });
}

bool SdlHost::Open(std::string* error) {
  if (window_.IsOpen()) return true;
  if (!video_started_) {
    OnX11DisplayLost([this](std::string_view display_name) { DisplayLost(display_name); });
    if (!StartSdlVideo(error)) {
      OnX11DisplayLost(nullptr);
      return false;
    }
    video_started_ = true;
  }
  if (!window_.Open(options_.title, options_.scale, options_.fullscreen, error)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    OnX11DisplayLost(nullptr);
    video_started_ = false;
    return false;
  }
  SDL_StartTextInput();
  shown_.Forget();
  {
    const std::lock_guard<std::mutex> lock(wake_mutex_);
    wakes_delivered_ = true;
  }
  cursor_shown_.reset();
  presented_once_ = false;
  next_service_us_ = 0;
  return true;
}

void SdlHost::Close() {
  {
    const std::lock_guard<std::mutex> lock(wake_mutex_);
    wakes_delivered_ = false;
  }
  speaker_.Close();
  window_.Close();
  if (video_started_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    OnX11DisplayLost(nullptr);
  }
  video_started_ = false;
}

void SdlHost::DisplayLost(std::string_view display_name) {
  std::cerr << options_.title << ": the display " << display_name
            << " went away (its X server ended or the connection broke)\n";
  // Nothing may touch the display again: the window is left as it is, and the exit procedures (the
  // capture stopped, the outputs written) run without it.
  wakes_delivered_ = false;  // without the lock: a wake may be what found the display gone
  window_.Abandon();
  video_started_ = false;
  if (machine_ != nullptr) machine_->Exit().End(kDisplayLostExitCode);
  std::exit(kDisplayLostExitCode);
}

void SdlHost::Service() {
  if (!window_.IsOpen() || machine_ == nullptr) return;
  const int64_t now_us = time_.NowMicros();
  if (now_us >= next_service_us_) {
    next_service_us_ = now_us + kServiceIntervalUs;
    PumpEvents();
    speaker_.Watch(now_us);
  }
  FollowDriverPointer();
  // Looked at on every call (it is one comparison): a busy program's change is shown once it is a
  // 60th of a second old; a waiting one's when the wait begins.
  PresentIfDue(now_us, false);
}

void SdlHost::SleepUntil(int64_t deadline_us) {
  if (!window_.IsOpen() || machine_ == nullptr) {
    time_.WaitUntilMicros(deadline_us);
    return;
  }
  Service();
  WaitForEvent(deadline_us);
}

void SdlHost::WaitForInput() {
  if (!window_.IsOpen()) {
    time_.WaitUntilMicros(time_.NowMicros() + kInputWaitUs);
    return;
  }
  WaitForEvent(time_.NowMicros() + kInputWaitUs, true);
}

bool SdlHost::WaitForEvent(int64_t deadline_us, bool ends_on_quit) {
  for (;;) {
    int64_t now_us = time_.NowMicros();
    // What the program drew before it began to wait goes out now, in one update.
    PresentIfDue(now_us, true);
    // A signal cuts SDL's wait short (it does not restart it), so a key wait sees the request at once.
    if (now_us >= deadline_us || (ends_on_quit && QuitRequested())) return false;
    // A key wait may last long, and a tone may sound through it.
    speaker_.Watch(now_us);
    const int64_t wake_us = present_deferred_ ? std::min(deadline_us, next_present_us_) : deadline_us;
    // SDL waits in whole milliseconds: round up, so a wait never ends before its deadline.
    const auto timeout_ms =
        static_cast<int>((std::max<int64_t>(wake_us - now_us, 0) + kMicrosPerMilli - 1) / kMicrosPerMilli);
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeout_ms) != 0) {
      PumpEvents(&event);
      now_us = time_.NowMicros();
      next_service_us_ = now_us + kServiceIntervalUs;
      PresentIfDue(now_us, true);
      return true;
    }
  }
}

void SdlHost::WakeFromAnyThread() {
  const std::lock_guard<std::mutex> lock(wake_mutex_);
  if (!wakes_delivered_) return;
  // An event of no meaning to the program: it only ends SDL's wait.
  SDL_Event event{};
  event.type = SDL_USEREVENT;
  SDL_PushEvent(&event);
}

void SdlHost::SetSpeakerTone(int frequency_hz) { speaker_.SetTone(frequency_hz, time_.NowMicros()); }

void SdlHost::ChildProgramRunning(bool running) {
  window_.SetHidden(running);
  if (!running) present_again_ = true;
}

void SdlHost::PumpEvents(const SDL_Event* first) {
  // A click whose press and release arrive in one pump would never be seen by a program that polls
  // the buttons: its release waits for the next pump.
  machine_->Mouse().buttons &= static_cast<uint16_t>(~deferred_releases_);
  deferred_releases_ = 0;
  pressed_this_pump_ = 0;
  if (first != nullptr) HandleEvent(*first);
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) HandleEvent(event);
}

void SdlHost::HandleEvent(const SDL_Event& event) {
  platform::Keyboard& keyboard = machine_->Keys();
  platform::HostMouse& mouse = machine_->Mouse();
  switch (event.type) {
    case SDL_QUIT:
      // The close button: a quit request, not a key, so that no prompt takes it as typed text.
      RequestQuit();
      break;
    case SDL_KEYDOWN:
      HandleKeyDown(event);
      break;
    case SDL_TEXTINPUT:
      for (const platform::BiosKeystroke& keystroke : keys_.Text(event.text.text)) {
        keyboard.PushAscii(keystroke.code);
      }
      break;
    case SDL_MOUSEMOTION:
      MoveMouse(event.motion.x, event.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN: {
      MoveMouse(event.button.x, event.button.y);
      const uint16_t bit = MouseButtonBit(event.button.button);
      mouse.Press(bit);
      pressed_this_pump_ |= bit;
      break;
    }
    case SDL_MOUSEBUTTONUP: {
      MoveMouse(event.button.x, event.button.y);
      const uint16_t bit = MouseButtonBit(event.button.button);
      if ((pressed_this_pump_ & bit) != 0) {
        deferred_releases_ |= bit;
      } else {
        mouse.buttons &= static_cast<uint16_t>(~bit);
      }
      break;
    }
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
          event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        present_again_ = true;
      }
      break;
    default:
      break;
  }
}

void SdlHost::HandleKeyDown(const SDL_Event& event) {
  const SDL_Keysym& keysym = event.key.keysym;
  const platform::HostModifiers modifiers = HostModifiersOf(keysym.mod);
  int key = HostKeyOf(keysym.sym);
  if (key == 0 && (modifiers.alt || modifiers.ctrl)) key = HostKeyAtUsPosition(keysym.scancode);
  const auto keystroke = keys_.KeyDown(key, modifiers);
  if (key == platform::host_key::kEnter && modifiers.alt) {
    if (event.key.repeat == 0) window_.ToggleFullscreen();
    return;
  }
  if (!keystroke) return;
  platform::Keyboard& keyboard = machine_->Keys();
  switch (keystroke->kind) {
    case platform::BiosKeystroke::Kind::kAscii:
      keyboard.PushAscii(keystroke->code);
      break;
    case platform::BiosKeystroke::Kind::kExtended:
      keyboard.PushExtended(keystroke->code);
      break;
    case platform::BiosKeystroke::Kind::kCtrlBreak:
      keyboard.PushCtrlBreak();
      break;
  }
}

void SdlHost::MoveMouse(int window_x, int window_y) {
  const platform::MousePoint point =
      platform::WindowToMouse(window_.ShownInWindow(), window_x, window_y, platform::Video::kGraphicsWidth,
                              platform::MouseRows(machine_->Screen()));
  machine_->Mouse().MoveTo(point.x, point.y);
}

void SdlHost::FollowDriverPointer() {
  platform::HostMouse& mouse = machine_->Mouse();
  // The driver's pointer is this window's arrow: shown exactly while the driver shows its pointer, so
  // the operator never sees it beside the program's own drawing, nor loses it.
  if (cursor_shown_ != mouse.cursor_shown) {
    cursor_shown_ = mouse.cursor_shown;
    SDL_ShowCursor(mouse.cursor_shown ? SDL_ENABLE : SDL_DISABLE);
  }
  if (mouse.warp_pending) {
    mouse.warp_pending = false;
    // Only a pointer over the window is the program's to move.
    if (SDL_GetMouseFocus() != nullptr) {
      const platform::MousePoint point =
          platform::MouseToWindow(window_.ShownInWindow(), mouse.x, mouse.y, platform::Video::kGraphicsWidth,
                                  platform::MouseRows(machine_->Screen()));
      SDL_WarpMouseInWindow(nullptr, point.x, point.y);
    }
  }
}

void SdlHost::PresentIfDue(int64_t now_us, bool waiting) {
  const platform::Video& video = machine_->Screen();
  const bool changed = !presented_once_ || video.ChangeCount() != presented_change_count_;
  if (changed && !change_seen_us_) change_seen_us_ = now_us;
  // A frame's drawing goes out in one update: while the program is busy, a change waits until it is
  // a 60th of a second old (a frame drawn in several steps is then whole); never more than 60 a second.
  const bool due =
      changed && now_us >= next_present_us_ && (waiting || now_us - *change_seen_us_ >= kPresentIntervalUs);
  present_deferred_ = changed && !due;
  if (due) {
    const PageChanges::Update update = shown_.Refresh(video);
    const platform::RgbImage& image = shown_.Shown();
    window_.Present(image.pixels.data(), image.width, image.height, *update.runs, update.whole);
    presented_change_count_ = video.ChangeCount();
    presented_once_ = true;
    present_again_ = false;
    change_seen_us_.reset();
    next_present_us_ = now_us + kPresentIntervalUs;
  } else if (present_again_) {
    window_.PresentAgain();
    present_again_ = false;
  }
}

}  // namespace talven::host
