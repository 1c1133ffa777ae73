#include "app/program_launch.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/batch_driver.h"
#include "app/named_picture_files.h"
#include "app/start_checks.h"
#include "app/user_directories.h"
#include "core/main_program.h"
#include "grabber/directory_lock.h"
#include "grabber/grabber.h"
#include "text/program_messages.h"
#include "text/quoted_text.h"
#include "viewer/dos_viewer_files.h"
#include "viewer/viewer_program.h"

namespace talven::app {

namespace {

constexpr int kUsageExitCode = 2;
constexpr int kOutputFailedExitCode = 1;

std::string_view ProgramName(Program program) { return program == Program::kTalven ? "talven" : "talview"; }

// The program's lines on standard error.
ProgramMessages Messages(Program program) { return ProgramMessages(ProgramName(program), std::cerr); }

// One line on standard error naming what is wrong, for a value that cannot work.
int Refuse(Program program, const std::string& line) {
  Messages(program).Line(line);
  return kUsageExitCode;
}

std::optional<InputScript> LoadScript(const std::string& path, std::string& error) {
  if (auto refusal = CheckScriptFile(path)) {
    error = *refusal;
    return std::nullopt;
  }
  std::ifstream file(path);
  if (!file) {
    error = "cannot read script " + platform::QuoteForMessage(path);
    return std::nullopt;
  }
  std::ostringstream text;
  text << file.rdbuf();
  return InputScript::Parse(text.str(), path, error);
}

BatchDriver::Settings DriverSettings(const Options& options) {
  return BatchDriver::Settings{options.frames, options.screenshot_path, options.state_dump_path,
                               options.frame_log_path};
}

// Turns the --input value into the card's source; the line for a bad option, or nothing.
std::optional<std::string> ConnectAudioInput(const Options& options, HostSetup& setup,
                                             platform::Machine& machine) {
  const std::string input = options.input_given || !options.headless ? options.input : "demo";
  std::string error;
  const std::optional<platform::AudioInputSpec> spec = platform::ParseAudioInput(input, error);
  if (!spec) return error;
  if (auto refusal =
          CheckCaptureDeviceChoice(*spec, options.headless, options.input_given, setup.list_capture_devices))
    return refusal;
  platform::AudioInputResult opened = platform::OpenAudioInput(*spec, setup.open_capture_device);
  if (!opened.error.empty()) return opened.error;
  machine.SoundCard().SetBasePort(options.sb_base_port);
  if (opened.source) {
    machine.SoundCard().AttachSource(std::move(opened.source));
  } else {
    // Without a source the card does not answer, and the program says it found none; this says why.
    Messages(Program::kTalven)
        .Line("no sound card: " + opened.absent_reason +
              "; start a sound server, or give --input FILE, tone:HZ or demo");
  }
  return std::nullopt;
}

// Where talven saves and lists its pictures: --directory, else with --in-pictures the user's pictures
// directory, else the current directory (empty). The line refusing a directory that is not one.
std::optional<std::string> WorkingDirectory(const Options& options, std::filesystem::path& directory) {
  directory = options.directory;
  if (directory.empty() && options.in_pictures) directory = PicturesDirectory(UserEnvironment::FromProcess());
  std::error_code error;
  if (!directory.empty() && !std::filesystem::is_directory(directory, error))
    return "--directory " + platform::QuoteForMessage(directory.string()) + " is not a directory";
  return std::nullopt;
}

// The grabber watches the frames beside the batch driver.
class FrameObservers final : public core::FrameObserver {
 public:
  FrameObservers(core::FrameObserver& driver, grabber::Grabber* grabber)
      : driver_(driver), grabber_(grabber) {}
  void FrameStarting(int frame_number) override { driver_.FrameStarting(frame_number); }
  bool FrameEnded(int frame_number, const core::FrameReport& report) override {
    const bool ending = driver_.FrameEnded(frame_number, report);
    if (grabber_ != nullptr) grabber_->FrameEnded();
    return ending;
  }

 private:
  core::FrameObserver& driver_;
  grabber::Grabber* grabber_;
};

// Live runs grab by the wall clock; headless ones by virtual time from --clock, read as UTC.
grabber::UtcClock GrabClock(const Options& options, platform::TimeBase& time) {
  if (!options.headless) return grabber::WallClock();
  const grabber::UtcMicros start =
      options.start_clock ? grabber::FromCalendar(*options.start_clock) : grabber::WallClock()();
  return grabber::TimeBaseClock(time, start - time.NowMicros());
}

}  // namespace

int RunProgram(Program program, const Options& options, HostSetup& setup) {
  if (auto refusal = CheckOutputFiles(options)) return Refuse(program, *refusal);
  std::filesystem::path directory;
  if (program == Program::kTalven) {
    if (auto refusal = WorkingDirectory(options, directory)) return Refuse(program, *refusal);
  } else if (auto refusal = NamedPictureFiles::Check(options.picture_files)) {
    return Refuse(program, *refusal);
  }
  if (program == Program::kTalview && options.grab.directory)
    return Refuse(program, "--grab: the viewer takes no pictures; give it to talven");
  const grabber::GrabCheck grab = grabber::CheckGrabOptions(options.grab);
  if (grab.refusal) return Refuse(program, *grab.refusal);
  // One grabber a directory: a second program given it is refused here, before it writes anything.
  // Holding the lock, the grabber's own temporary files left by a crash are its to remove.
  std::optional<grabber::DirectoryLock> grab_lock;
  if (grab.settings) {
    std::string refusal;
    grab_lock = grabber::DirectoryLock::Take(grab.settings->directory, refusal);
    if (!grab_lock) return Refuse(program, "--grab: " + refusal);
    grabber::RemoveLeftoverTemporaries(grab.settings->directory);
  }
  std::optional<InputScript> script;
  if (!options.script_path.empty()) {
    std::string error;
    script = LoadScript(options.script_path, error);
    if (!script) return Refuse(program, error);
  }

  platform::ProcessExit process_exit;
  platform::Machine machine(setup.host, process_exit, std::cout);
  const ProgramMessages messages = Messages(program);
  machine.Files().SetReplacementFailureReport(messages.Writer());
  if (options.ega) machine.Screen().SetLargestGraphicsHeight(platform::Video::kEgaLargestHeight);
  if (options.no_mouse) machine.Mouse().present = false;
  if (!directory.empty()) machine.Files().SetCurrentDirectory(directory);

  if (program == Program::kTalven) {
    if (auto refusal = ConnectAudioInput(options, setup, machine)) return Refuse(program, *refusal);
  }

  BatchDriver driver(machine, DriverSettings(options), std::move(script));
  // An output file that could not be written is a failed run, whatever the program's own exit code.
  const platform::ExitProcedure write_results = machine.Exit().AddExitProcedure([&driver, &machine] {
    if (!driver.WriteResults()) machine.Exit().End(kOutputFailedExitCode);
  });
  if (setup.connect_driver) setup.connect_driver(driver);
  setup.attach(machine);

  // The programs end through the exit procedures, some of which belong to the program object: it must
  // still exist when they run.
  if (program == Program::kTalven) {
    grabber::AtomicFileWriter grab_files;
    std::optional<grabber::Grabber> grabbing;
    if (grab.settings)
      grabbing.emplace(*grab.settings, GrabClock(options, machine.Time()), machine.Screen(), machine.Exit(),
                       grab_files, messages.Writer());
    const platform::ExitProcedure finish_grabbing = machine.Exit().AddExitProcedure([&grabbing] {
      if (grabbing) grabbing->Finish();
    });
    FrameObservers observers(driver, grabbing ? &*grabbing : nullptr);
    core::MainProgram talven(machine, &observers);
    talven.Export().SetGifOptions({.global_palette = options.gif_palette});
    driver.SetStatusSource([&talven](BatchDriver& batch) {
      batch.NoteStatus("CpuTimeText", talven.Capture().CpuTimeText());
      batch.NoteStatus("Gain", std::to_string(talven.Analysis().Gain()));
      batch.NoteStatus("PeakBin", std::to_string(talven.Row().PeakBin()));
    });
    machine.Exit().End(talven.Run());
  }
  viewer::DosViewerFiles directory_files(machine.Files());
  NamedPictureFiles named_files(options.picture_files, machine.Files());
  viewer::ViewerFiles& viewer_files = options.picture_files.empty()
                                          ? static_cast<viewer::ViewerFiles&>(directory_files)
                                          : static_cast<viewer::ViewerFiles&>(named_files);
  viewer::ViewerProgram talview(machine, viewer_files);
  machine.Exit().End(talview.Run());
}

}  // namespace talven::app
