#include "text/program_messages.h"

namespace talven {

namespace {
void WriteLine(std::ostream& stream, std::string_view name, std::string_view line) {
  // One write a line, so that the lines of two threads never mix within a line.
  std::string whole(name);
  whole += ": ";
  whole += line;
  whole += '\n';
  stream << whole << std::flush;
}
}  // namespace

void ProgramMessages::Line(std::string_view line) const { WriteLine(stream_, name_, line); }

std::function<void(std::string_view)> ProgramMessages::Writer() const {
  // A copy of the name, so that the writer may outlive this object.
  return [name = name_, stream = &stream_](std::string_view line) { WriteLine(*stream, name, line); };
}

}  // namespace talven
