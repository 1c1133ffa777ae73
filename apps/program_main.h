#pragma once
// The part of main() both programs share: options, host choice, and the run.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/batch_driver.h"
#include "app/options.h"
#include "app/options_file.h"
#include "app/program_launch.h"
#include "app/start_checks.h"
#include "app/user_directories.h"
#include "host/clock/real_time_base.h"
#include "host/headless/headless_host.h"
#include "host/pulse/pulse_audio_input.h"
#include "host/pulse/pulse_backend_choice.h"
#include "host/sdl/sdl_audio_input.h"
#include "host/sdl/sdl_host.h"
#include "host/signals/quit_signals.h"
#include "text/program_messages.h"

namespace talven::apps {

// Capture goes straight to the pulse server where there is one and SDL would use it anyway; otherwise
// (ALSA alone, an SDL driver chosen, no server at all) through SDL. Decided at the first use, so a
// program that never captures never asks.
struct CaptureBackend {
  platform::CaptureDeviceOpener open;
  platform::CaptureDeviceLister list;
};
// `wake_reader` wakes the program's thread from its wait (from any thread); empty where nothing waits.
inline CaptureBackend ChooseCaptureBackend(std::function<void()> wake_reader = nullptr) {
  auto chosen = std::make_shared<std::optional<bool>>();
  const auto use_pulse = [chosen] {
    if (!chosen->has_value()) {
      *chosen = host::PulseCaptureWanted(std::getenv("SDL_AUDIODRIVER")) && host::PulseServerReachable();
    }
    return **chosen;
  };
  return {
      [use_pulse, wake_reader](const std::string& name, std::string& why) {
        return use_pulse() ? host::OpenPulseAudioInput(name, why, wake_reader)
                           : host::OpenSdlAudioInput(name, why);
      },
      [use_pulse] { return use_pulse() ? host::ListPulseCaptureDevices() : host::ListSdlCaptureDevices(); }};
}

inline int ProgramMain(app::Program program, const char* name, int argc, char** argv) {
  const ProgramMessages messages(name, std::cerr);
  // The options file's lines come first, so that the command line wins.
  const app::UserEnvironment environment = app::UserEnvironment::FromProcess();
  const app::ProgramArguments given = app::ArgumentsWithOptionsFile(
      std::vector<std::string>(argv, argv + argc), app::OptionsFilePath(environment), name, environment.home,
      program == app::Program::kTalview);
  if (!given.error.empty()) {
    messages.Line(given.error);
    return 2;
  }
  const app::ParseResult parsed = app::ParseOptions(given.arguments, program == app::Program::kTalview);
  if (!parsed.options) {
    messages.Line(parsed.error);
    std::cerr << "Try '" << name << " --help'.\n";
    return 2;
  }
  const app::Options& options = *parsed.options;
  if (options.show_help) {
    std::cout << app::UsageText(name, program == app::Program::kTalview) << app::OptionsFileNote(given)
              << (program == app::Program::kTalven ? app::KeysText() : "");
    return 0;
  }
  if (options.show_version) {
    std::cout << name << ' ' << TALVEN_VERSION << '\n';
    return 0;
  }
  if (options.list_inputs) {
    const platform::CaptureDeviceList devices = ChooseCaptureBackend().list();
    std::cout << app::CaptureDeviceListing(devices);
    return app::HasCaptureDevices(devices) ? 0 : 1;
  }

  const platform::RealTimeBase::Zone clock_zone =
      options.local_time ? platform::RealTimeBase::Zone::kLocal : platform::RealTimeBase::Zone::kUtc;
  if (options.headless) {
    host::HeadlessHost headless(options.start_clock.value_or(platform::RealTimeBase(clock_zone).LocalNow()));
    platform::CatchQuitSignals(headless);
    app::HostSetup setup{headless, [](platform::Machine&) {}, nullptr, nullptr,
                         [&headless](app::BatchDriver& driver) {
                           headless.OnInputStarved([&driver] { driver.InputStarved(); });
                         }};
    return app::RunProgram(program, options, setup);
  }

  host::SdlHost sdl(host::SdlHostOptions{name, options.scale, options.fullscreen, clock_zone});
  const CaptureBackend capture = ChooseCaptureBackend([&sdl] { sdl.WakeFromAnyThread(); });
  platform::CatchQuitSignals(sdl);
  app::HostSetup setup{sdl,
                       [&sdl, &messages](platform::Machine& machine) {
                         sdl.Attach(machine);
                         std::string error;
                         if (!sdl.Open(&error)) {
                           // The program ends at its first drawing, as on a PC without a display.
                           messages.Line(error);
                           machine.Screen().SetGraphicsAvailable(false);
                         }
                       },
                       capture.open, capture.list, nullptr};
  return app::RunProgram(program, options, setup);
}

}  // namespace talven::apps
