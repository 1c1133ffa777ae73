/*
 * Changes between the two screen modes by closing the graphics, opening them again and checking
 * which mode really came up. Success restarts the waterfall in the new mode. A failed 640x480
 * attempt goes through FallBackToNormal, which tells the operator why; if 640x350 cannot be opened
 * either, EndWithoutGraphics stops the capture and ends the program. The layout's high-resolution
 * flag is brought into line with the mode in force before each restart.
 */
#include "core/display_modes.h"

#include <algorithm>

namespace talven::core {

namespace {

using display::Surface;

constexpr int kMessageLeft = 200;
constexpr int kNoHiResTop = 174;
constexpr int kReturningTop = 225;
constexpr int kNoHiResColour = 14;
constexpr int kReturningColour = 7;
constexpr int kWantedMessageSize = 6;
constexpr int kSmallestMessageSize = 1;
constexpr int kDefaultFontSize = 1;
constexpr int kNormalLargestX = display::kScreenRight;
constexpr int kNormalLargestY = display::kNormalScreenHeight - 1;
constexpr int kExitCode = 0;

}  // namespace

void DisplayModes::ToggleDisplayMode() {
  // The flag flips before the switch is tried and then names the target; FallBackToNormal clears
  // it again when 640x480 fails.
  layout_.SetHiResMode(!layout_.HiResMode());
  if (layout_.HiResMode()) {
    SwitchToHiRes();
  } else {
    SwitchToNormal();
  }
}

bool DisplayModes::Opened(int wanted_mode) const {
  return surface_.GraphicsStatus() == Surface::kStatusOk && surface_.GetDisplayMode() == wanted_mode;
}

void DisplayModes::SwitchToHiRes() {
  surface_.CloseGraphics();
  machine_.Screen().SetTextMode();
  // Autodetection picks the mode; a display without 640x480 opens in 640x350, which is no switch.
  surface_.OpenGraphics();
  if (!Opened(Surface::kMode640x480)) {
    FallBackToNormal();
    return;
  }
  surface_.LeaveGraphicsMode();
  surface_.SetDisplayMode(surface_.GetDisplayMode());
  RestartScreen();
}

void DisplayModes::SwitchToNormal() {
  surface_.CloseGraphics();
  machine_.Screen().SetTextMode();
  surface_.OpenGraphics();
  // Opening may have picked 640x480, so 640x350 is asked for explicitly; Opened then checks the
  // outcome of both steps.
  if (surface_.GraphicsStatus() == Surface::kStatusOk) surface_.SetDisplayMode(Surface::kMode640x350);
  if (!Opened(Surface::kMode640x350)) {
    EndWithoutGraphics();
    return;
  }
  surface_.LeaveGraphicsMode();
  surface_.SetDisplayMode(surface_.GetDisplayMode());
  RestartScreen();
}

void DisplayModes::FallBackToNormal() {
  alerts_.Beep();
  surface_.OpenGraphics();
  if (surface_.GraphicsStatus() == Surface::kStatusOk) surface_.SetDisplayMode(Surface::kMode640x350);
  if (!Opened(Surface::kMode640x350)) {
    EndWithoutGraphics();
    return;
  }
  ShowNoHiResMessage();
  // Ten beeps with 2000 ms after each keep the message up for about 20 seconds before the restart
  // replaces it.
  for (int beep = 0; beep < kFailureBeeps; ++beep) {
    alerts_.Beep();
    machine_.DelayMs(kFailureBeepPauseMs);
  }
  surface_.SetTextFont(Surface::kFont8x8, Surface::kDirectionHorizontal, kDefaultFontSize);
  layout_.SetHiResMode(false);
  RestartScreen();
}

void DisplayModes::ShowNoHiResMessage() {
  surface_.ClearScreen();
  surface_.SetDrawingWindow(0, 0, kNormalLargestX, kNormalLargestY, true);
  surface_.SetTextFont(Surface::kFontTriplex, Surface::kDirectionHorizontal, MessageFontSize());
  surface_.SetDrawColour(kNoHiResColour);
  surface_.WriteTextAt(kMessageLeft, kNoHiResTop, kNoHiResText);
  surface_.SetDrawColour(kReturningColour);
  surface_.WriteTextAt(kMessageLeft, kReturningTop, kReturningText);
}

int DisplayModes::MessageFontSize() {
  // At size 6 the messages would run far past the right edge of the screen; the operator has to read
  // why the mode did not change, so they get the largest size at which they fit from their left edge.
  for (int size = kWantedMessageSize; size > kSmallestMessageSize; --size) {
    surface_.SetTextFont(Surface::kFontTriplex, Surface::kDirectionHorizontal, size);
    const int widest = std::max(surface_.TextWidth(kNoHiResText), surface_.TextWidth(kReturningText));
    // Text 440 wide from column 200 ends at column 639 and just fits. Widths depend on the font in
    // force, so each size is set before it is measured; size 1 is returned unmeasured.
    if (kMessageLeft + widest <= kNormalLargestX + 1) return size;
  }
  return kSmallestMessageSize;
}

void DisplayModes::EndWithoutGraphics() {
  // Stopped first, so that the capture does not run on through the 20-second notice.
  stop_capture_();
  machine_.Screen().SetTextMode();
  machine_.WriteLine(kCannotReturnText);
  machine_.DelayMs(kCannotReturnWaitMs);
  machine_.Exit().End(kExitCode);
}

}  // namespace talven::core
