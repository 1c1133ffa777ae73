#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/process/child_process.h"
#include "platform/dos/command_interpreter.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_path_map.h"
#include "platform/host_link/host_link.h"
#include "platform/host_link/program_exit.h"

namespace talven::platform {

// DOS's load and execute (int 21h, AX=4B00h) on Linux, without a shell: the program is started with
// the host's ChildProcess and waited for, and the DOS error code says whether it could be started.
// "\COMMAND.COM" is the built-in command interpreter, carried out in this process; this system's own programs
// ("TALVIEW.EXE") are found beside the running executable; any other DOS path is mapped to a Linux
// file by DosPathMap. While a child runs, the host keeps being serviced (the capture runs on, the
// window stays alive) and is told that the child has the screen and the keyboard; a quit request of the
// host stops the child (SIGTERM, then SIGKILL after the grace) and ends the program.
class ProgramExec {
 public:
  static constexpr std::string_view kCommandInterpreter = "\\COMMAND.COM";
  // How often the host is serviced while a child runs.
  static constexpr int kServiceIntervalMs = 20;

  // The programs run in the current directory of the file services; the interpreter writes what it
  // does not redirect to the console.
  ProgramExec(HostLink& host, ProgramExit& program_exit, DosFiles& files,
              CommandInterpreter::Console console);

  // Runs the program with the command tail (split at blanks into its arguments) and waits for it to
  // end. Returns 0 when it ran, whatever it returned itself, or the DOS error code: 2 when there is
  // no such program, 3 when its directory is missing, 5 when it may not be run, 8 when memory is short.
  uint16_t LoadAndExecute(std::string_view program, std::string_view command_tail);
  // What the last program that ran returned (int 21h AH=4Dh): its exit code, or 0 for the interpreter.
  int ReturnCode() const { return return_code_; }

  DosPathMap& Paths() { return paths_; }
  // Where this system's own programs are; by default the directory of the running executable.
  void SetProgramDirectory(std::filesystem::path directory) { program_directory_ = std::move(directory); }
  const std::filesystem::path& ProgramDirectory() const { return program_directory_; }
  // A machine without "\COMMAND.COM" (its absence is a case the program handles).
  void SetCommandInterpreterPresent(bool present) { interpreter_present_ = present; }

  // The directory of the running executable.
  static std::filesystem::path RunningExecutableDirectory();

 private:
  struct Resolved {
    std::filesystem::path path;
    uint16_t error = 0;
  };
  Resolved Resolve(std::string_view program) const;
  uint16_t Spawn(const std::filesystem::path& path, const std::vector<std::string>& arguments);
  int WaitForChild(host::ChildProcess& child);

  HostLink& host_;
  ProgramExit& program_exit_;
  DosFiles& files_;
  CommandInterpreter interpreter_;
  DosPathMap paths_;
  std::filesystem::path program_directory_;
  bool interpreter_present_ = true;
  int return_code_ = 0;
};

}  // namespace talven::platform
