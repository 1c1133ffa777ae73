/*
 * Reads keys and runs the command the table binds to each, going on while the utilities menu stays
 * open.
 */
#include "core/key_commands.h"

#include <cctype>

namespace talven::core {

void KeyCommands::HandleKeys() {
  while (true) {
    last_key_ = static_cast<uint8_t>(std::toupper(machine_.Keys().ReadKey()));
    // A zero announces an extended key, whose scan code is the next read; both reads belong to one
    // key press.
    if (last_key_ == 0) {
      Dispatch(true, machine_.Keys().ReadKey());
    } else {
      Dispatch(false, last_key_);
    }
    if (last_key_ == kEsc || quit_requested_ || !menu_.MenuActive()) return;
  }
}

void KeyCommands::Dispatch(bool extended, uint8_t code) {
  for (const Binding& binding : table_) {
    if (binding.extended != extended || binding.code != code) continue;
    const bool menu_shown = menu_.MenuActive();
    const bool works = binding.works == Works::kAlways || (binding.works == Works::kWithMenu && menu_shown) ||
                       (binding.works == Works::kWithoutMenu && !menu_shown);
    if (works) binding.command();
    // The first matching entry settles the key, even when the menu state bars its command.
    return;
  }
}

}  // namespace talven::core
