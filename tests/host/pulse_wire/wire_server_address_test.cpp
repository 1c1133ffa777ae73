/*
 * Checks where the client looks for the server's socket and its authentication cookie. Both
 * lookups get the environment as a function, so a test can set variables from a table without
 * touching those of the process. The socket path is worked out from the variables and a user id
 * alone, while the cookie is read from real files in a temporary home.
 */
#include "host/pulse_wire/wire_server_address.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

namespace talven::host::wire {
namespace {

using Variables = std::map<std::string, std::string>;

Environment TableEnvironment(const Variables& variables) {
  // Captures a copy of the table, so the function may outlive its argument. A variable that is not
  // set gives nullopt, unlike one set to "".
  return [variables](const char* name) -> std::optional<std::string> {
    const auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

struct AddressCase {
  Variables variables;
  std::optional<std::string> path;
};

class ServerAddress : public testing::TestWithParam<AddressCase> {};

TEST_P(ServerAddress, IsWhereTheServersOwnClientsLook) {
  std::string why;
  EXPECT_EQ(ServerSocketPath(TableEnvironment(GetParam().variables), 1000, why), GetParam().path);
  // A reason is given exactly when there is no path.
  EXPECT_EQ(why.empty(), GetParam().path.has_value()) << why;
}

// In "tcp:radio.local {abc}unix:/tmp/second" the network entry is passed over and the braces and
// "unix:" are stripped. With a network entry alone there is no path, even though XDG_RUNTIME_DIR
// would give one: a server that was named is not replaced by the default.
INSTANTIATE_TEST_SUITE_P(
    Wire, ServerAddress,
    testing::Values(
        AddressCase{{}, "/run/user/1000/pulse/native"},
        AddressCase{{{"XDG_RUNTIME_DIR", "/tmp/x"}}, "/tmp/x/pulse/native"},
        AddressCase{{{"XDG_RUNTIME_DIR", ""}}, "/run/user/1000/pulse/native"},
        AddressCase{{{"XDG_RUNTIME_DIR", "/tmp/x"}, {"PULSE_RUNTIME_PATH", "/tmp/p"}}, "/tmp/p/native"},
        AddressCase{{{"XDG_RUNTIME_DIR", "/tmp/x"}, {"PULSE_SERVER", "unix:/tmp/s"}}, "/tmp/s"},
        AddressCase{{{"PULSE_SERVER", "/tmp/plain"}}, "/tmp/plain"},
        AddressCase{{{"PULSE_SERVER", "tcp:radio.local {abc}unix:/tmp/second"}}, "/tmp/second"},
        AddressCase{{{"PULSE_SERVER", "tcp:radio.local"}, {"XDG_RUNTIME_DIR", "/tmp/x"}}, std::nullopt}));

TEST(AuthCookie, TheFirstWholeCookieFileIsUsedElseZeros) {
  const std::filesystem::path home = std::filesystem::path(testing::TempDir()) / "wire_cookie_home";
  // Clears what an interrupted run may have left, since an old cookie would spoil the first check.
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home / ".config" / "pulse");
  Variables variables{{"HOME", home.string()}, {"PULSE_COOKIE", (home / "missing").string()}};
  EXPECT_EQ(ReadAuthCookie(TableEnvironment(variables)), AuthCookie{});

  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // the cookie is read.
  std::ofstream(home / ".pulse-cookie", std::ios::binary) << std::string(256, '\x02');
  // Too short to be a cookie: passed over.
  std::ofstream(home / ".config" / "pulse" / "cookie", std::ios::binary) << std::string(100, '\x01');
  AuthCookie twos{};
  twos.fill(2);
  EXPECT_EQ(ReadAuthCookie(TableEnvironment(variables)), twos);

  // Now 256 bytes long, this file wins over .pulse-cookie, which is still there.
  std::ofstream(home / ".config" / "pulse" / "cookie", std::ios::binary) << std::string(256, '\x01');
  AuthCookie ones{};
  ones.fill(1);
  EXPECT_EQ(ReadAuthCookie(TableEnvironment(variables)), ones);
  std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace talven::host::wire
