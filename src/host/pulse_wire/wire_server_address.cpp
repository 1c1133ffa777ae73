/*
 * Finds the local PulseAudio socket and the cookie to present to it. Both lookups read variables
 * through the Environment they are given and take one set to an empty string as not set. The
 * socket lookup returns a path without looking whether anything is there; the cookie lookup opens
 * its candidate files in turn and takes the first that is long enough.
 */
#include "host/pulse_wire/wire_server_address.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace talven::host::wire {

namespace {

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

std::optional<std::string> NonEmpty(const Environment& environment, const char* name) {
  std::optional<std::string> value = environment(name);
  if (value && value->empty()) value.reset();
  return value;
}

// A cookie file of exactly the cookie's length.
std::optional<AuthCookie> CookieFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  AuthCookie cookie{};
  file.read(reinterpret_cast<char*>(cookie.data()), static_cast<std::streamsize>(cookie.size()));
  // A short file is refused whole, so a partly filled cookie is not passed on.
  if (file.gcount() != static_cast<std::streamsize>(cookie.size())) return std::nullopt;
  return cookie;
}

}  // namespace

Environment ProcessEnvironment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): read before any thread
    if (value == nullptr) return std::nullopt;
    // Copied at once, because a later change to the environment may invalidate getenv's pointer.
    return std::string(value);
  };
}

std::optional<std::string> ServerSocketPath(const Environment& environment, unsigned user_id,
                                            std::string& why) {
  if (const std::optional<std::string> servers = NonEmpty(environment, "PULSE_SERVER")) {
    std::istringstream entries(*servers);
    std::string entry;
    while (entries >> entry) {
      // An entry may start with the machine it is for, in braces.
      if (StartsWith(entry, "{")) {
        const size_t close = entry.find('}');
        // "{box}unix:/tmp/p" becomes "unix:/tmp/p". Without a closing brace the entry becomes
        // empty, matches neither test below and is passed over.
        entry = close == std::string::npos ? "" : entry.substr(close + 1);
      }
      if (StartsWith(entry, "unix:")) return entry.substr(5);
      if (StartsWith(entry, "/")) return entry;
    }
    // A set PULSE_SERVER does not fall through to the default paths, so a user who chose a remote
    // server is not quietly joined to a local one.
    why = "PULSE_SERVER names no local sound server ('" + *servers + "')";
    return std::nullopt;
  }
  if (const std::optional<std::string> runtime = NonEmpty(environment, "PULSE_RUNTIME_PATH"))
    return *runtime + "/native";
  if (const std::optional<std::string> runtime = NonEmpty(environment, "XDG_RUNTIME_DIR"))
    return *runtime + "/pulse/native";
  return "/run/user/" + std::to_string(user_id) + "/pulse/native";
}

AuthCookie ReadAuthCookie(const Environment& environment) {
  std::vector<std::string> paths;
  if (const std::optional<std::string> cookie = NonEmpty(environment, "PULSE_COOKIE"))
    paths.push_back(*cookie);
  const std::optional<std::string> home = NonEmpty(environment, "HOME");
  // XDG_CONFIG_HOME takes the place of ~/.config, so only one of the two is tried.
  if (const std::optional<std::string> config = NonEmpty(environment, "XDG_CONFIG_HOME")) {
    paths.push_back(*config + "/pulse/cookie");
  } else if (home) {
    paths.push_back(*home + "/.config/pulse/cookie");
  }
  if (home) paths.push_back(*home + "/.pulse-cookie");
  for (const std::string& path : paths) {
    if (const std::optional<AuthCookie> cookie = CookieFile(path)) return *cookie;
  }
  return AuthCookie{};
}

}  // namespace talven::host::wire
