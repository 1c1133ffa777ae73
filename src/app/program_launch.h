#pragma once
#include <functional>

#include "app/options.h"
#include "audio/audio_input_option.h"
#include "platform/host_link/host_link.h"
#include "platform/machine/machine.h"

namespace talven::app {

class BatchDriver;

// What differs between running on the SDL host and running headless.
struct HostSetup {
  platform::HostLink& host;
  // Connects the host to the machine and opens what it shows; marks graphics unavailable when it can't.
  std::function<void(platform::Machine&)> attach;
  // Opens a capture device by name (empty: the default); headless runs have none.
  platform::CaptureDeviceOpener open_capture_device;
  // The capture devices a name given with --input is checked against; empty: nothing is checked.
  platform::CaptureDeviceLister list_capture_devices;
  // Lets the host hand over control when the program waits for input (headless only).
  std::function<void(BatchDriver&)> connect_driver;
};

enum class Program { kTalven, kTalview };

// Builds the machine on the host, wires the batch driver and runs the program to its end. Returns
// the exit code for a bad option or script; every other end leaves the process from inside.
int RunProgram(Program program, const Options& options, HostSetup& setup);

}  // namespace talven::app
