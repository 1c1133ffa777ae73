#pragma once
#include <cstdint>
#include <string_view>

#include "core/key_services.h"
#include "core/program_state.h"
#include "display/screen_layout.h"
#include "display/surface/surface.h"
#include "display/waterfall_paging.h"
#include "platform/machine/machine.h"

namespace talven::core {

// The stored pictures (F8: the picture list written by the command interpreter, then the viewer) and
// the auxiliary program (Alt-minus), each run as a child program with the screen in text mode, and the
// return to a fresh waterfall afterwards. The capture runs on throughout.
class ChildPrograms {
 public:
  static constexpr std::string_view kCommandInterpreter = "\\COMMAND.COM";
  static constexpr std::string_view kListCommand = "/C DIR *.GIF/W > tlv.PIC";
  static constexpr std::string_view kViewer = "TALVIEW.EXE";
  static constexpr std::string_view kViewerCommand = "";
  static constexpr std::string_view kAuxProgram = "c:\\kovra\\vek.exe";
  static constexpr std::string_view kAuxCommand = "*";
  static constexpr int kListFailureWaitMs = 9000;
  static constexpr int kViewerFailureWaitMs = 2000;

  ChildPrograms(platform::Machine& machine, display::Surface& surface, display::ScreenLayout& layout,
                display::WaterfallPaging& paging, ProgramState& state, KeyServices& services)
      : machine_(machine),
        surface_(surface),
        layout_(layout),
        paging_(paging),
        state_(state),
        services_(services) {}

  void ViewStoredPictures();
  void RunAuxProgram();
  // The common way back after a child: the graphics mode in use before it, a fresh screen and
  // waterfall, the pointer shown and the menu closed.
  void RestoreAfterChild();

  // The DOS error code of the last execution: 0, or why the program could not be run.
  uint16_t DosErrorCode = 0;

 private:
  void Run(std::string_view program, std::string_view command_line);

  platform::Machine& machine_;
  display::Surface& surface_;
  display::ScreenLayout& layout_;
  display::WaterfallPaging& paging_;
  ProgramState& state_;
  KeyServices& services_;
};

}  // namespace talven::core
