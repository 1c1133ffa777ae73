#include "platform/dos/program_exec.h"

#include <array>
#include <cerrno>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/dos/dos_errors.h"
#include "platform/dos/dos_names.h"
#include "platform/host_link/quit_request.h"

namespace talven::platform {

namespace {

constexpr int kSignalledBase = 128;  // a child ended by signal n returns 128 + n, as in a shell

// This system's programs by their DOS names, and their files beside the running executable.
struct OwnProgram {
  std::string_view dos_name;
  std::string_view file_name;
};
constexpr std::array<OwnProgram, 1> kOwnPrograms = {{{"TALVIEW.EXE", "talview"}}};

std::vector<std::string> SplitAtBlanks(std::string_view text) {
  std::vector<std::string> words;
  std::size_t start = text.find_first_not_of(" \t");
  while (start != std::string_view::npos) {
    const std::size_t end = text.find_first_of(" \t", start);
    words.emplace_back(text.substr(start, end - start));
    start = text.find_first_not_of(" \t", end);
  }
  return words;
}

uint16_t DosErrorOfSpawn(int error_number) {
  switch (error_number) {
    case ENOENT:
      return dos_error::kFileNotFound;
    case ENOTDIR:
      return dos_error::kPathNotFound;
    case ENOMEM:
    case E2BIG:
    case EAGAIN:
      return dos_error::kNotEnoughMemory;
    case ENOEXEC:
    case ELIBBAD:
      return dos_error::kInvalidFormat;
    default:
      return dos_error::kAccessDenied;
  }
}

}  // namespace

ProgramExec::ProgramExec(HostLink& host, ProgramExit& program_exit, DosFiles& files,
                         CommandInterpreter::Console console)
    : host_(host),
      program_exit_(program_exit),
      files_(files),
      interpreter_(files, std::move(console)),
      paths_(DosPathMap::DefaultDrivesDirectory()),
      program_directory_(RunningExecutableDirectory()) {}

std::filesystem::path ProgramExec::RunningExecutableDirectory() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path(".") : executable.parent_path();
}

uint16_t ProgramExec::LoadAndExecute(std::string_view program, std::string_view command_tail) {
  if (UpperAscii(program) == kCommandInterpreter) {
    if (!interpreter_present_) return dos_error::kFileNotFound;
    interpreter_.Run(command_tail);
    return_code_ = 0;
    return dos_error::kNone;
  }
  const Resolved resolved = Resolve(program);
  if (resolved.error != dos_error::kNone) return resolved.error;
  return Spawn(resolved.path, SplitAtBlanks(command_tail));
}

ProgramExec::Resolved ProgramExec::Resolve(std::string_view program) const {
  const std::string upper = UpperAscii(program);
  for (const OwnProgram& own : kOwnPrograms) {
    if (upper == own.dos_name) {
      const std::filesystem::path path = program_directory_ / own.file_name;
      std::error_code error;
      if (!std::filesystem::is_regular_file(path, error)) return {{}, dos_error::kFileNotFound};
      return {path, dos_error::kNone};
    }
  }
  DosPathMap::Lookup lookup = paths_.FindFile(program, files_.CurrentDirectory());
  if (!lookup.path) return {{}, lookup.error};
  // The child changes into the current directory before the path is looked at.
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(*lookup.path, error);
  return {error ? std::move(*lookup.path) : std::move(absolute), dos_error::kNone};
}

uint16_t ProgramExec::Spawn(const std::filesystem::path& path, const std::vector<std::string>& arguments) {
  // It runs in DOS's current directory, which need not be this process's, and shares the terminal:
  // it stays in this program's process group and reads its standard input.
  int spawn_error = 0;
  std::optional<host::ChildProcess> child = host::ChildProcess::Start({.program = path,
                                                                       .arguments = arguments,
                                                                       .directory = files_.CurrentDirectory(),
                                                                       .own_group = false,
                                                                       .null_input = false},
                                                                      spawn_error);
  if (!child) return DosErrorOfSpawn(spawn_error);

  host_.ChildProgramRunning(true);
  return_code_ = WaitForChild(*child);
  host_.ChildProgramRunning(false);
  return dos_error::kNone;
}

int ProgramExec::WaitForChild(host::ChildProcess& child) {
  std::optional<host::ChildEnd> end;
  while (!end) {
    host_.Service();
    if (host_.QuitRequested()) {
      // The child was started as part of this program and goes with it: asked to end, and killed if
      // it has not within the grace, so one that ignores the request cannot hold the end back.
      child.Stop();
      EndIfQuitRequested(host_, program_exit_);
    }
    end = child.WaitFor(std::chrono::milliseconds(kServiceIntervalMs));
  }
  if (end->signal != 0) return kSignalledBase + end->signal;
  return end->exit_code;
}

}  // namespace talven::platform
