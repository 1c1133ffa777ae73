#include "talgrab/messages.h"

namespace talven::talgrab {

void Say(std::ostream& out, std::string_view line) {
  out << kProgramName << ": " << line << '\n';
  out.flush();
}

}  // namespace talven::talgrab
