/*
 * Runs the program from its arguments to its exit code. The options are gathered and checked
 * before the directory lock is taken, and the lock comes before any recording is opened or any run
 * begins. A start time in the settings then chooses the batch run, and its absence the live one.
 * Each refusal on the way writes a line to the error stream and returns at once.
 */
#include "talgrab/talgrab_program.h"

#include "grabber/directory_lock.h"
#include "station/analysis_plan.h"
#include "talgrab/batch_run.h"
#include "talgrab/live_run.h"
#include "talgrab/messages.h"
#include "talgrab/options_file_lines.h"
#include "talgrab/recording_reader.h"
#include "talgrab/talgrab_options.h"
#include "talgrab/talgrab_settings.h"

namespace talven::talgrab {

namespace {
constexpr int kExitFailed = 1;
// Also the code for a recording that cannot be opened or planned for; a batch run that fails gives
// the other one.
constexpr int kExitRefused = 2;
}  // namespace

int TalgrabMain(const std::vector<std::string>& arguments, const TalgrabEnvironment& environment,
                std::ostream& out, std::ostream& errors) {
  // This first pass tells whether an options file is wanted at all, which has to be known before
  // one is read.
  const ParsedOptions command_line = ParseTalgrabArguments(arguments);
  if (!command_line.options) {
    Say(errors, command_line.error);
    return kExitRefused;
  }
  const std::filesystem::path options_path =
      TalgrabOptionsPath(environment.xdg_config_home, environment.home);
  OptionsFileLines file_lines;
  std::error_code missing;
  if (command_line.options->options_file && !std::filesystem::exists(options_path, missing)) {
    Say(errors, "--options-file: cannot read " + options_path.string() + ": no such file");
    return kExitRefused;
  }
  if (!command_line.options->no_options_file)
    file_lines = ReadOptionsFileLines(options_path, environment.home);
  // Comes before the help and version answers, so a file that cannot be read ends those with a
  // refusal too.
  if (!file_lines.error.empty()) {
    Say(errors, file_lines.error);
    return kExitRefused;
  }
  // The file's options first, so that the command line's win.
  const ParsedOptions from_file = ParseTalgrabArguments(file_lines.arguments);
  // These arguments were accepted above and the base cannot change that, so this result holds
  // options.
  const ParsedOptions parsed = ParseTalgrabArguments(arguments, *from_file.options);
  const TalgrabOptions& options = *parsed.options;
  if (options.help) {
    out << TalgrabHelp();
    if (!file_lines.arguments.empty()) out << "Options were read from " << options_path.string() << ".\n";
    return 0;
  }
  if (options.version) {
    out << kProgramName << " " << TALVEN_VERSION << '\n';
    return 0;
  }

  const SettingsCheck check = CheckTalgrabOptions(options);
  if (!check.settings) {
    Say(errors, check.refusal);
    return kExitRefused;
  }
  const TalgrabSettings& settings = *check.settings;
  std::string refusal;
  // The lock object lives until this function returns and so spans the whole run. Help and version
  // have returned by now and need no lock.
  const std::optional<grabber::DirectoryLock> lock =
      grabber::DirectoryLock::Take(settings.files.directory, refusal);
  if (!lock) {
    Say(errors, refusal);
    return kExitRefused;
  }
  // The settings check lets a start time through only with a file as input, so the input's name is
  // a path here.
  if (settings.start_utc_us) {
    std::string why;
    std::unique_ptr<RecordingReader> recording = RecordingReader::Open(settings.input.name, why);
    if (!recording) {
      Say(errors, why);
      return kExitRefused;
    }
    // The plan depends on the sample rate, which is known only once the recording is open.
    const station::PlanResult plan = station::MakeAnalysisPlan(settings.analysis, recording->RateHz());
    if (!plan.plan) {
      Say(errors, plan.refusal);
      return kExitRefused;
    }
    return RunBatch(settings, *plan.plan, *recording, errors) ? 0 : kExitFailed;
  }
  return RunLive(settings, errors);
}

}  // namespace talven::talgrab
