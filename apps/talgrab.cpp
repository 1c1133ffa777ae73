/*
 * Turns the command line and two environment variables into plain values and passes them to
 * TalgrabMain with the standard streams; its result becomes the exit status.
 */
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "talgrab/talgrab_program.h"

namespace {
// An unset variable gives nullopt, while one set to nothing stays an empty string.
std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}
}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return talven::talgrab::TalgrabMain(arguments, {Variable("XDG_CONFIG_HOME"), Variable("HOME")}, std::cout,
                                      std::cerr);
}
