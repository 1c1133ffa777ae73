#include "viewer/viewer_program.h"

#include <cctype>

namespace talven::viewer {

namespace {
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;
constexpr int kGoodbyeColour = 15;
constexpr int kGoodbyeDelayMs = 5000;
}  // namespace

ViewerProgram::ViewerProgram(platform::Machine& machine)
    : machine_(machine), surface_(machine.Screen(), machine.Exit(), [&machine](std::string_view line) {
        machine.WriteLine(line);
      }) {}

int ViewerProgram::Run() {
  machine_.Screen().ClearText();
  surface_.OpenGraphics();
  surface_.SetDisplayMode(display::Surface::kMode640x350);
  ViewingLoop();
  surface_.ClearScreen();
  surface_.SetDrawColour(kGoodbyeColour);
  surface_.WriteTextAt(250, 170, "    ABORTing task...");
  machine_.DelayMs(kGoodbyeDelayMs);
  surface_.CloseGraphics();
  return 0;
}

void ViewerProgram::ViewingLoop() {
  do {
    ShowPictureList();
    AskPictureName();
  } while (PromptKey != kEsc);
}

void ViewerProgram::AskPictureName() {
  do {
    PromptKey = static_cast<uint8_t>(std::toupper(machine_.Keys().ReadKey()));
  } while (PromptKey != kEnter && PromptKey != kEsc);
}

}  // namespace talven::viewer
