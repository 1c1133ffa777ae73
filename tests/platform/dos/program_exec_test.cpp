/*
 * Starts real child processes through the DOS exec service and checks where programs are looked
 * for, what they are given and which code comes back. The installed test child writes its
 * arguments to CHILD.LOG in its working directory, so the log shows both that it ran and where. A
 * bare name is sought beside the program, a path with a drive or leading backslash below the
 * drives directory, and a relative path from the current directory. The command interpreter is
 * built in and starts no process.
 */
#include "platform/dos/program_exec.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "host/process/child_process.h"
#include "support/scratch_directory.h"
#include "support/test_child.h"
#include "support/throwing_exit.h"
#include "support/watched_host.h"

namespace talven::platform {
namespace {

namespace fs = std::filesystem;
using testing::InstallChild;

// Sets an environment variable of the child for one test.
class ChildEnvironment {
 public:
  ChildEnvironment(const char* name, const std::string& value) : name_(name) {
    // The final 1 overwrites a value already set; the child inherits it when it is started, so the
    // object must exist before the exec call.
    setenv(name, value.c_str(), 1);
  }
  ~ChildEnvironment() { unsetenv(name_); }
  ChildEnvironment(const ChildEnvironment&) = delete;
  ChildEnvironment& operator=(const ChildEnvironment&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object, as a string literal does.
  const char* name_;
};

// Three separate directories keep the search places apart, so a program found in the wrong one
// shows up. The exec service is declared last because it is built from the host, the exit, the
// files and the console.
class ProgramExecTest : public ::testing::Test {
 protected:
  ProgramExecTest() {
    files.SetCurrentDirectory(current.Path());
    exec.SetProgramDirectory(programs.Path());
    exec.Paths().SetDrivesDirectory(drives.Path());
  }

  std::string ChildLog() const { return current.ReadFile("CHILD.LOG"); }

  testing::ScratchDirectory current;
  testing::ScratchDirectory programs;
  testing::ScratchDirectory drives;
  testing::WatchedHost host{DosDateTime{}};
  testing::ThrowingExit exit;
  DosFiles files;
  std::vector<std::string> console;
  ProgramExec exec{host, exit, files, [this](std::string_view line) { console.emplace_back(line); }};
};

TEST_F(ProgramExecTest, ViewerIsFoundBesideTheProgramAndRunsInTheCurrentDirectoryWithoutArguments) {
  InstallChild(programs.Path() / "talview");
  EXPECT_EQ(exec.LoadAndExecute("TALVIEW.EXE", ""), 0);
  // The program lies in another directory than the log, which shows that the child was started in
  // the current one.
  EXPECT_EQ(ChildLog(), "ran\n");
}

TEST_F(ProgramExecTest, MissingProgramsGiveDosErrorCodes) {
  fs::create_directories(drives.Path() / "drive_c" / "kovra");
  struct Case {
    const char* program;
    uint16_t error;
  };
  // Error 3 needs a missing directory on the way to the file. A file in the root of a drive gives
  // 2 even when nothing stands for that drive.
  const Case cases[] = {
      {"TALVIEW.EXE", 2},         // not beside the program
      {"c:\\kovra\\vek.exe", 2},  // the directory is there, the file is not
      {"c:\\nodir\\vek.exe", 3},  // the directory is not there
      {"d:\\vek.exe", 2},         // a drive without a directory
      {"NOSUCH.EXE", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(exec.LoadAndExecute(c.program, "*"), c.error) << c.program;
  // None of the failed lookups got as far as announcing a child to the host.
  EXPECT_TRUE(host.child_changes.empty());
}

TEST_F(ProgramExecTest, AuxiliaryProgramPathIsMappedToItsDriveDirectoryIgnoringCase) {
  struct Case {
    const char* installed;  // below the drives directory
    const char* program;
  };
  const Case cases[] = {
      {"drive_c/kovra/vek.exe", "c:\\kovra\\vek.exe"},    {"drive_c/Kovra/VEK.EXE", "c:\\kovra\\vek.exe"},
      {"drive_c/kovra/vek", "C:\\KOVRA\\VEK.EXE"},         // a Linux program has no extension
      {"drive_c/kovra/vek", "\\kovra\\vek.exe"},           // no drive: the current drive, C:
      {"drive_c/kovra/vek", "c:\\..\\kovra\\.\\vek.exe"},  // ".." stays on the drive
  };
  for (const Case& c : cases) {
    // Without this, a program installed for an earlier case could satisfy a later one; the log is
    // removed below for the same reason.
    fs::remove_all(drives.Path() / "drive_c");
    InstallChild(drives.Path() / c.installed);
    fs::remove(current.Path() / "CHILD.LOG");
    EXPECT_EQ(exec.LoadAndExecute(c.program, "*"), 0) << c.installed;
    EXPECT_EQ(ChildLog(), "ran *\n") << c.installed;
  }
}

TEST_F(ProgramExecTest, RelativePathStartsInTheCurrentDirectory) {
  InstallChild(current.Path() / "Tools" / "x.exe");
  EXPECT_EQ(exec.LoadAndExecute("TOOLS\\X.EXE", "a  b"), 0);
  // The two blanks between the arguments do not reach the child's log.
  EXPECT_EQ(ChildLog(), "ran a b\n");
}

TEST_F(ProgramExecTest, ChildThatFailsStillRanAndItsReturnCodeIsKept) {
  InstallChild(programs.Path() / "talview");
  const ChildEnvironment exit_code("TEST_CHILD_EXIT_CODE", "3");
  // The result only says whether the program could be started; its own exit code of 3 is fetched
  // separately.
  EXPECT_EQ(exec.LoadAndExecute("TALVIEW.EXE", ""), 0);
  EXPECT_EQ(exec.ReturnCode(), 3);
}

TEST_F(ProgramExecTest, FileThatMayNotBeRunGivesAccessDenied) {
  current.WriteFile("DATA.EXE", "not a program");
  // The file is found but has no execute bit, hence 5 and not 2.
  fs::permissions(current.Path() / "DATA.EXE", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(exec.LoadAndExecute("DATA.EXE", ""), 5);
}

TEST_F(ProgramExecTest, HostIsServicedAndToldWhileTheChildRuns) {
  InstallChild(programs.Path() / "talview");
  const ChildEnvironment sleep("TEST_CHILD_SLEEP_MS", "150");
  EXPECT_EQ(exec.LoadAndExecute("talview.exe", ""), 0);
  EXPECT_EQ(host.child_changes, (std::vector<bool>{true, false}));
  // Two or more calls within the child's 150 ms mean that the wait keeps returning to the host and
  // does not block until the child ends.
  EXPECT_GE(host.service_calls_while_child_runs, 2);
}

// A quit request of the host ends the program from the wait, and the child it started goes with it:
// stopped and collected, well within the grace.
TEST_F(ProgramExecTest, AQuitRequestEndsTheChildAndTheProgram) {
  InstallChild(programs.Path() / "talview");
  const ChildEnvironment sleep("TEST_CHILD_SLEEP_MS", "60000");
  // Made before the start, so the wait finds the request pending while the child would still sleep
  // for a minute.
  host.RequestQuit();
  const auto before = std::chrono::steady_clock::now();
  try {
    exec.LoadAndExecute("talview.exe", "");
    FAIL() << "the wait for the child went on";
  } catch (const testing::ProgramEnded& ended) {
    EXPECT_EQ(ended.exit_code, 0);
  }
  // Ending before the grace is over means that the child stopped when asked.
  EXPECT_LT(std::chrono::steady_clock::now() - before, host::kStopGrace);
  int status = 0;
  // A result of -1 means there is no child at all; a running one would give 0, and an uncollected
  // one its process id.
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1) << "a child is left";
}

TEST_F(ProgramExecTest, BuiltInInterpreterWritesTheListingAndAMissingOneGivesError2) {
  current.WriteFile("A.GIF", "x");
  // No file of this name was installed, so success can only come from the built-in interpreter.
  EXPECT_EQ(exec.LoadAndExecute("\\COMMAND.COM", "/C DIR *.GIF/W > tlv.PIC"), 0);
  EXPECT_NE(current.ReadFile("TLV.PIC").find("\nA.GIF\n"), std::string::npos);
  EXPECT_TRUE(host.child_changes.empty());

  exec.SetCommandInterpreterPresent(false);
  // The earlier listing has to go, or the last check could not tell that nothing was written.
  fs::remove(current.Path() / "TLV.PIC");
  EXPECT_EQ(exec.LoadAndExecute("\\COMMAND.COM", "/C DIR *.GIF/W > tlv.PIC"), 2);
  EXPECT_FALSE(fs::exists(current.Path() / "TLV.PIC"));
}

}  // namespace
}  // namespace talven::platform
