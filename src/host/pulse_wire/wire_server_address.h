#pragma once
#include <functional>
#include <optional>
#include <string>

#include "host/pulse_wire/wire_commands.h"

namespace talven::host::wire {

// The environment as the lookups below read it (getenv in the program, a table in tests): the
// variable's value, or nothing when it is not set.
using Environment = std::function<std::optional<std::string>(const char* name)>;
Environment ProcessEnvironment();

// The path of the sound server's socket, as the server's own clients find it: the first unix: entry
// (or plain path) of $PULSE_SERVER; else $PULSE_RUNTIME_PATH/native, $XDG_RUNTIME_DIR/pulse/native,
// /run/user/UID/pulse/native. Nothing, with the reason in `why`, when $PULSE_SERVER names only
// servers elsewhere (this client speaks to a local server only).
std::optional<std::string> ServerSocketPath(const Environment& environment, unsigned user_id,
                                            std::string& why);

// The cookie that lets a client in where the server asks for one: $PULSE_COOKIE, else
// $XDG_CONFIG_HOME/pulse/cookie (~/.config/pulse/cookie), else ~/.pulse-cookie; zeros when there is
// none, for a server that lets this user in by its credentials.
AuthCookie ReadAuthCookie(const Environment& environment);

}  // namespace talven::host::wire
