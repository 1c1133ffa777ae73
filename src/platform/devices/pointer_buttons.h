#pragma once

namespace talven::platform {

// What the count's pacing needs of the operator's pointer: whether a button is held down now.
class PointerButtons {
 public:
  virtual ~PointerButtons() = default;
  virtual bool AnyButtonHeld() const = 0;
};

}  // namespace talven::platform
