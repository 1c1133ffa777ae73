#pragma once
#include <cstdint>
#include <string_view>

#include "display/alerts.h"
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

  ChildPrograms(platform::Machine& machine, display::Surface& surface, display::WaterfallPaging& paging,
                display::Alerts& alerts)
      : machine_(machine), surface_(surface), paging_(paging), alerts_(alerts) {}

  void ViewStoredPictures();
  void RunAuxProgram();
  // The common way back after a child: the graphics mode in use before it, a fresh screen and
  // waterfall, the pointer shown. The screen drawn over the menu leaves it closed.
  void RestoreAfterChild();

  // The DOS error code of the last execution: 0, or why the program could not be run.
  uint16_t DosErrorCode() const { return dos_error_code_; }

 private:
  void Run(std::string_view program, std::string_view command_line);

  platform::Machine& machine_;
  display::Surface& surface_;
  display::WaterfallPaging& paging_;
  display::Alerts& alerts_;
  uint16_t dos_error_code_ = 0;
};

}  // namespace talven::core
