#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace talven::grabber {

// The grabber's options as given, each checked when the program starts (CheckGrabOptions) so that
// every bad value is refused alike: one line and exit code 2.
struct GrabOptions {
  std::optional<std::string> directory;  // --grab DIR
  std::optional<std::string> every;      // --grab-every MINUTES
  std::optional<std::string> keep;       // --grab-keep N
  std::optional<std::string> run;        // --grab-run PROGRAM
};

struct GrabSettings {
  static constexpr int kDefaultEveryMinutes = 10;
  static constexpr int kLongestEveryMinutes = 24 * 60;

  std::filesystem::path directory;  // absolute
  int every_minutes = kDefaultEveryMinutes;
  int keep = 0;                       // 0: every picture is kept
  std::filesystem::path run_program;  // absolute; empty: none
};

struct GrabCheck {
  std::optional<GrabSettings> settings;  // empty: no grabber, or a refusal
  std::optional<std::string> refusal;    // the line that refuses a value
};

// The settings, or the line refusing a value: a directory that is missing or cannot take new files,
// a period outside 1 to 1440 minutes, a keep below 1, a program that is missing or not executable
// (a name without a slash is looked for in PATH), or any of the others without --grab.
GrabCheck CheckGrabOptions(const GrabOptions& options);

}  // namespace talven::grabber
