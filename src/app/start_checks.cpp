/*
 * Tests option values against the file system and the capture devices as they are at start, and
 * words the refusals. A check hands back a finished message, or nothing when it finds no reason to
 * refuse; RunProgram turns a message into a usage error. The file checks look at the file's status
 * and then ask access(), and never open or create the file, so the code that opens it later must
 * still handle a failure.
 */
#include "app/start_checks.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "text/quoted_text.h"

namespace talven::app {

namespace {

namespace fs = std::filesystem;

// Takes fixed codes such as EISDIR as well as errno, so a refusal found from a file's status reads
// like one from a failed system call.
std::string SystemReason(int error_number) { return std::strerror(error_number); }

// The names --list-inputs shows, as one clause of a message.
std::string NamesClause(const platform::CaptureDeviceList& devices) {
  if (devices.names.empty()) return "there are no capture devices to name";
  std::string clause = "the capture devices are";
  for (size_t index = 0; index < devices.names.size(); ++index) {
    clause += index == 0 ? " " : ", ";
    clause += platform::QuoteForMessage(devices.names[index]);
  }
  return clause;
}

}  // namespace

std::optional<std::string> CheckCaptureDeviceChoice(const platform::AudioInputSpec& spec, bool headless,
                                                    bool input_given,
                                                    const platform::CaptureDeviceLister& list_devices) {
  // Sources other than a device have no name to look up.
  if (spec.kind != platform::AudioInputSpec::Kind::kDevice) return std::nullopt;
  // Tested before the lister is called. A headless run without --input passes, since
  // ConnectAudioInput puts "demo" in place of the default.
  if (headless && input_given) {
    return "--input " + platform::QuoteForMessage(spec.name.empty() ? "default" : spec.name) +
           " is a live capture device, which --headless cannot follow: give a sound file, tone:HZ or demo";
  }
  // An empty name means the default device, which is not looked up; an empty lister must not be
  // called.
  if (spec.name.empty() || !list_devices) return std::nullopt;
  const platform::CaptureDeviceList devices = list_devices();
  // An unreachable sound system or an empty list says nothing about this name, so it is let
  // through.
  if (!devices.unreachable.empty() || devices.names.empty()) return std::nullopt;
  if (std::find(devices.names.begin(), devices.names.end(), spec.name) != devices.names.end())
    return std::nullopt;
  // These names are accepted too, though NamesClause leaves them out of the refusal.
  if (std::find(devices.other_names.begin(), devices.other_names.end(), spec.name) !=
      devices.other_names.end())
    return std::nullopt;
  return "--input: no capture device named " + platform::QuoteForMessage(spec.name) + "; " +
         NamesClause(devices) + " (see --list-inputs)";
}

std::optional<std::string> CheckOutputFile(std::string_view option, const std::string& path) {
  const auto refuse = [&](const std::string& reason) {
    return std::string(option) + ": cannot write " + platform::QuoteForMessage(path) + ": " + reason;
  };
  if (path.empty()) return refuse("an empty file name");
  std::error_code status;
  // The error_code form keeps a failed lookup from throwing; the tests below go by the returned
  // status alone.
  const fs::file_status file = fs::status(path, status);
  // Comes before access(), which would grant writing on a directory the user owns.
  if (fs::is_directory(file)) return refuse(SystemReason(EISDIR));
  if (fs::exists(file)) {
    if (access(path.c_str(), W_OK) != 0) return refuse(SystemReason(errno));
    return std::nullopt;
  }
  // A new file: its directory must exist and take new entries.
  const fs::path parent = fs::path(path).parent_path();
  // "out.gif" has an empty parent and is checked against "."; "shots/out.gif" is checked against
  // "shots".
  const std::string directory = parent.empty() ? "." : parent.string();
  const fs::file_status directory_status = fs::status(directory, status);
  if (!fs::exists(directory_status)) return refuse(SystemReason(ENOENT));
  if (!fs::is_directory(directory_status)) return refuse(SystemReason(ENOTDIR));
  // Creating an entry takes both write and search permission on the directory.
  if (access(directory.c_str(), W_OK | X_OK) != 0) return refuse(SystemReason(errno));
  return std::nullopt;
}

std::optional<std::string> CheckOutputFiles(const Options& options) {
  const std::pair<std::string_view, const std::string*> outputs[] = {
      {"--screenshot", &options.screenshot_path},
      {"--state-dump", &options.state_dump_path},
      {"--log-frames", &options.frame_log_path},
  };
  for (const auto& [option, path] : outputs) {
    // An empty path is an option that was not given, so the empty-name refusal in CheckOutputFile
    // is not reached from here.
    if (path->empty()) continue;
    if (auto refusal = CheckOutputFile(option, *path)) return refusal;
  }
  return std::nullopt;
}

std::optional<std::string> CheckScriptFile(const std::string& path) {
  const auto refuse = [&](const std::string& reason) {
    return "cannot read script " + platform::QuoteForMessage(path) + ": " + reason;
  };
  std::error_code status;
  const fs::file_status file = fs::status(path, status);
  if (!fs::exists(file)) return refuse(SystemReason(ENOENT));
  // A directory can pass the R_OK test below, so it has to be refused first.
  if (fs::is_directory(file)) return refuse(SystemReason(EISDIR));
  if (access(path.c_str(), R_OK) != 0) return refuse(SystemReason(errno));
  return std::nullopt;
}

bool HasCaptureDevices(const platform::CaptureDeviceList& devices) {
  // A default device alone is enough, even when no names are listed.
  return devices.unreachable.empty() && (!devices.default_name.empty() || !devices.names.empty());
}

// With default "Mic" and names "Mic" and "Line", the lines are "default (Mic)", "Mic" and "Line".
std::string CaptureDeviceListing(const platform::CaptureDeviceList& devices) {
  if (!devices.unreachable.empty()) return "no capture devices found: " + devices.unreachable + "\n";
  if (!HasCaptureDevices(devices)) return "no capture devices found\n";
  // "default" is always a valid --input; what it stands for is shown when the sound system says.
  std::string listing =
      devices.default_name.empty() ? "default\n" : "default (" + devices.default_name + ")\n";
  for (const std::string& name : devices.names) listing += name + '\n';
  return listing;
}

}  // namespace talven::app
