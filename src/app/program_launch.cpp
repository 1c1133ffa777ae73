#include "app/program_launch.h"

#include <fstream>
#include <iostream>
#include <sstream>

#include "app/batch_driver.h"
#include "core/main_program.h"
#include "viewer/viewer_program.h"

namespace talven::app {

namespace {

constexpr int kUsageExitCode = 2;

std::optional<host::InputScript> LoadScript(const std::string& path, std::string& error) {
  std::ifstream file(path);
  if (!file) {
    error = "cannot read script " + path;
    return std::nullopt;
  }
  std::ostringstream text;
  text << file.rdbuf();
  return host::InputScript::Parse(text.str(), path, error);
}

BatchDriver::Settings DriverSettings(Program program, const Options& options) {
  return BatchDriver::Settings{options.frames, options.screenshot_path, options.state_dump_path,
                               options.frame_log_path, program == Program::kTalview};
}

}  // namespace

int RunProgram(Program program, const Options& options, HostSetup& setup) {
  std::optional<host::InputScript> script;
  if (!options.script_path.empty()) {
    std::string error;
    script = LoadScript(options.script_path, error);
    if (!script) {
      std::cerr << error << '\n';
      return kUsageExitCode;
    }
  }

  platform::ProcessExit process_exit;
  platform::Machine machine(setup.host, process_exit, std::cout);
  if (options.no_mouse) machine.Mouse().present = false;

  if (program == Program::kTalven) {
    const std::string input = options.input_given || !options.headless ? options.input : "demo";
    platform::AudioInputResult opened = platform::OpenAudioInput(input, setup.open_capture_device);
    if (!opened.error.empty()) {
      std::cerr << opened.error << '\n';
      return kUsageExitCode;
    }
    machine.SoundCard().SetBasePort(options.sb_base_port);
    // Without a source the card does not answer, and the program says it found none.
    if (opened.source) machine.SoundCard().AttachSource(std::move(opened.source));
  }

  BatchDriver driver(machine, DriverSettings(program, options), std::move(script));
  const platform::ExitProcedure write_results =
      machine.Exit().AddExitProcedure([&driver] { driver.WriteResults(); });
  if (setup.connect_driver) setup.connect_driver(driver);
  setup.attach(machine);

  // The programs end through the exit procedures, some of which belong to the program object: it must
  // still exist when they run.
  if (program == Program::kTalven) {
    core::MainProgram talven(machine, &driver);
    driver.SetStatusSource([&talven](BatchDriver& batch) {
      batch.NoteStatus("CpuTimeText", talven.Capture().CpuTimeText);
      batch.NoteStatus("Gain", std::to_string(talven.Analysis().Gain()));
      batch.NoteStatus("PeakBin", std::to_string(talven.Row().PeakBin()));
    });
    machine.Exit().End(talven.Run());
  }
  viewer::ViewerProgram talview(machine);
  machine.Exit().End(talview.Run());
}

}  // namespace talven::app
