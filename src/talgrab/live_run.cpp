#include "talgrab/live_run.h"

#include "talgrab/messages.h"

namespace talven::talgrab {

int RunLive(const TalgrabSettings& /*settings*/, std::ostream& errors) {
  Say(errors, "live input is not built yet");
  return 1;
}

}  // namespace talven::talgrab
