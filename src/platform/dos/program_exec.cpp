#include "platform/dos/program_exec.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/dos/dos_errors.h"
#include "platform/dos/dos_names.h"
#include "platform/host_link/quit_request.h"

extern char** environ;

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

// A descriptor that becomes readable when the child ends, or -1 where the kernel has none.
int OpenProcessDescriptor(int pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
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
  std::vector<std::string> arguments = SplitAtBlanks(command_tail);
  arguments.insert(arguments.begin(), resolved.path.string());
  return Spawn(resolved.path, arguments);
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
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  // The child starts with no signal blocked, whatever the thread that starts it has blocked.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t no_signals;
  sigemptyset(&no_signals);
  posix_spawnattr_setsigmask(&attributes, &no_signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  // It runs in DOS's current directory, which need not be this process's.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, files_.CurrentDirectory().c_str());
  pid_t pid = 0;
  const int spawn_error = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawn_error != 0) return DosErrorOfSpawn(spawn_error);

  host_.ChildProgramRunning(true);
  return_code_ = WaitForChild(pid);
  host_.ChildProgramRunning(false);
  return dos_error::kNone;
}

int ProgramExec::WaitForChild(int pid) {
  const int process_descriptor = OpenProcessDescriptor(pid);
  int status = 0;
  for (;;) {
    host_.Service();
    if (host_.QuitRequested()) {
      // The child was started as part of this program and goes with it; it is not waited for, so one
      // that ignores the request cannot hold the end back.
      ::kill(pid, SIGTERM);
      EndIfQuitRequested(host_, program_exit_);
    }
    const pid_t waited = waitpid(pid, &status, WNOHANG);
    if (waited == pid) break;
    if (waited < 0 && errno != EINTR) {
      status = 0;
      break;
    }
    if (process_descriptor >= 0) {
      pollfd child_end{process_descriptor, POLLIN, 0};
      poll(&child_end, 1, kServiceIntervalMs);
    } else {
      poll(nullptr, 0, kServiceIntervalMs);
    }
  }
  if (process_descriptor >= 0) close(process_descriptor);
  if (WIFSIGNALED(status)) return kSignalledBase + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace talven::platform
