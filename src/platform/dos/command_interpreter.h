#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_files.h"

namespace talven::platform {

// "\COMMAND.COM", built in, for the one command this system gives it: "/C DIR pattern/W > file". It
// knows "/C" followed by DIR with a file pattern of the current directory (default "*.*") and the wide
// switch /W, and an output redirection "> file". DIR always writes the wide listing (WideListing).
// Another command gets "Bad command or file name", another switch "Invalid switch - /X"; a redirection
// file that cannot be created gets "File creation error" and the command is not carried out, as on
// DOS. What is not redirected goes to the text screen.
class CommandInterpreter {
 public:
  using Console = std::function<void(std::string_view)>;

  CommandInterpreter(DosFiles& files, Console console) : files_(files), console_(std::move(console)) {}

  void Run(std::string_view command_tail);

 private:
  std::vector<std::string> Dir(std::string_view arguments) const;
  void WriteLines(DosHandle file, const std::vector<std::string>& lines);

  DosFiles& files_;
  Console console_;
};

}  // namespace talven::platform
