#include "host/headless/headless_host.h"

namespace talven::host {

void HeadlessHost::WaitForInput() {
  if (on_input_starved_) on_input_starved_();
  time_.Advance(kInputWaitUs);
}

}  // namespace talven::host
