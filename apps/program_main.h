#pragma once
// The part of main() both programs share: options, host choice, and the run.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/batch_driver.h"
#include "app/options.h"
#include "app/program_launch.h"
#include "app/start_checks.h"
#include "host/headless/headless_host.h"
#include "host/sdl/sdl_audio_input.h"
#include "host/sdl/sdl_host.h"
#include "platform/real_time_base.h"

namespace talven::apps {

inline int ProgramMain(app::Program program, const char* name, int argc, char** argv) {
  const app::ParseResult parsed = app::ParseOptions(std::vector<std::string>(argv, argv + argc));
  if (!parsed.options) {
    std::cerr << name << ": " << parsed.error << "\nTry '" << name << " --help'.\n";
    return 2;
  }
  const app::Options& options = *parsed.options;
  if (options.show_help) {
    std::cout << app::UsageText(name);
    return 0;
  }
  if (options.show_version) {
    std::cout << name << ' ' << TALVEN_VERSION << '\n';
    return 0;
  }
  if (options.list_inputs) {
    const platform::CaptureDeviceList devices = host::ListSdlCaptureDevices();
    std::cout << app::CaptureDeviceListing(devices);
    return app::HasCaptureDevices(devices) ? 0 : 1;
  }

  const platform::RealTimeBase::Zone clock_zone =
      options.utc ? platform::RealTimeBase::Zone::kUtc : platform::RealTimeBase::Zone::kLocal;
  if (options.headless) {
    host::HeadlessHost headless(options.start_clock.value_or(platform::RealTimeBase(clock_zone).LocalNow()));
    app::HostSetup setup{headless, [](platform::Machine&) {}, nullptr, nullptr,
                         [&headless](app::BatchDriver& driver) {
                           headless.OnInputStarved([&driver] { driver.InputStarved(); });
                         }};
    return app::RunProgram(program, options, setup);
  }

  host::SdlHost sdl(host::SdlHostOptions{name, options.scale, options.fullscreen, clock_zone});
  app::HostSetup setup{sdl,
                       [&sdl, name](platform::Machine& machine) {
                         sdl.Attach(machine);
                         std::string error;
                         if (!sdl.Open(&error)) {
                           // The program ends at its first drawing, as on a PC without a display.
                           std::cerr << name << ": " << error << '\n';
                           machine.Screen().SetGraphicsAvailable(false);
                         }
                       },
                       host::OpenSdlAudioInput, host::ListSdlCaptureDevices, nullptr};
  return app::RunProgram(program, options, setup);
}

}  // namespace talven::apps
