/*
 * Turns the option texts into settings, or into one line of refusal. The directory is checked
 * first, then the period, the number kept and the program, and the first bad value ends the check,
 * so a single problem is reported even when several are wrong. The helpers ask the file system
 * itself and pass on its error numbers, which become the reason given in the line.
 */
#include "grabber/grab_settings.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>
#include <string_view>

#include "text/quoted_text.h"

namespace talven::grabber {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDefaultPath = "/usr/local/bin:/usr/bin:/bin";

std::optional<int> WholeNumber(const std::string& text, int lowest, int highest) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be the number: "10m" stops at the m and is refused, as are an empty text,
  // a leading blank or plus sign, and a number too large for int.
  if (error != std::errc{} || end != text.data() + text.size() || value < lowest || value > highest)
    return std::nullopt;
  return value;
}

std::optional<std::string> DirectoryRefusal(const fs::path& directory) {
  const auto refuse = [&](int error_number) {
    return "--grab: cannot write in " + platform::QuoteForMessage(directory.string()) + ": " +
           std::strerror(error_number);
  };
  std::error_code status;
  const fs::file_status file = fs::status(directory, status);
  if (!fs::exists(file)) return refuse(ENOENT);
  if (!fs::is_directory(file)) return refuse(ENOTDIR);
  // A new file in a directory needs both write and search permission on it.
  if (access(directory.c_str(), W_OK | X_OK) != 0) return refuse(errno);
  return std::nullopt;
}

// 0 when the file can be started, else why not.
int ProgramError(const fs::path& path) {
  std::error_code status;
  const fs::file_status file = fs::status(path, status);
  if (!fs::exists(file)) return ENOENT;
  // Directories usually carry the execute bit too, so the type is settled before access is asked.
  if (fs::is_directory(file)) return EISDIR;
  if (!fs::is_regular_file(file)) return EACCES;
  if (access(path.c_str(), X_OK) != 0) return errno;
  return 0;
}

// The program as posix_spawn will start it: a path as given, or a bare name found in PATH.
std::optional<fs::path> FindProgram(const std::string& program, int& error) {
  if (program.find('/') != std::string::npos) {
    error = ProgramError(program);
    if (error != 0) return std::nullopt;
    // Made absolute now, so that a later change of the working directory cannot change which file
    // is meant.
    return fs::absolute(program);
  }
  const char* search = std::getenv("PATH");
  std::istringstream directories(std::string(search != nullptr ? search : kDefaultPath));
  std::string directory;
  error = ENOENT;
  while (std::getline(directories, directory, ':')) {
    // An empty entry in PATH, as between the colons of "/bin::/usr/bin", means the current
    // directory.
    const fs::path candidate = fs::absolute(fs::path(directory.empty() ? "." : directory) / program);
    // A candidate that cannot be run is passed over and its own error dropped; ENOENT stays set
    // for the whole search, and CheckGrabOptions words that as a program not in PATH.
    if (ProgramError(candidate) == 0) {
      error = 0;
      return candidate;
    }
  }
  return std::nullopt;
}

}  // namespace

GrabCheck CheckGrabOptions(const GrabOptions& options) {
  const auto refuse = [](std::string line) { return GrabCheck{std::nullopt, std::move(line)}; };
  // Without a directory the other options have nothing to act on, so each is refused; with none
  // given, both fields stay empty, which means no grabber and no error.
  if (!options.directory) {
    if (options.every) return refuse("--grab-every needs --grab DIR");
    if (options.keep) return refuse("--grab-keep needs --grab DIR");
    if (options.run) return refuse("--grab-run needs --grab DIR");
    return {};
  }
  GrabSettings settings;
  if (options.directory->empty()) return refuse("--grab needs a directory");
  settings.directory = fs::absolute(*options.directory);
  if (auto refusal = DirectoryRefusal(settings.directory)) return refuse(*refusal);
  if (options.every) {
    const auto minutes = WholeNumber(*options.every, 1, GrabSettings::kLongestEveryMinutes);
    if (!minutes)
      return refuse("--grab-every takes a whole number of minutes from 1 to " +
                    std::to_string(GrabSettings::kLongestEveryMinutes) + ", not " +
                    platform::QuoteForMessage(*options.every));
    settings.every_minutes = *minutes;
  }
  if (options.keep) {
    const auto keep = WholeNumber(*options.keep, 1, std::numeric_limits<int>::max());
    if (!keep)
      return refuse("--grab-keep takes a whole number of pictures from 1 up, not " +
                    platform::QuoteForMessage(*options.keep));
    settings.keep = *keep;
  }
  if (options.run) {
    if (options.run->empty()) return refuse("--grab-run needs a program");
    int error = 0;
    const auto program = FindProgram(*options.run, error);
    if (!program)
      return refuse("--grab-run: cannot run " + platform::QuoteForMessage(*options.run) + ": " +
                    (error == ENOENT && options.run->find('/') == std::string::npos
                         ? std::string("no such program in PATH")
                         : std::string(std::strerror(error))));
    settings.run_program = *program;
  }
  return {settings, std::nullopt};
}

}  // namespace talven::grabber
