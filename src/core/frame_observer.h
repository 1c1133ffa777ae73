#pragma once

namespace talven::core {

struct ProgramState;

// Lets whoever runs the program watch the frame cycle (batch scripts, frame logs). The program works
// the same without one.
class FrameObserver {
 public:
  virtual ~FrameObserver() = default;
  virtual void FrameStarting(int frame_number) = 0;
  virtual void FrameEnded(int frame_number, ProgramState& state) = 0;
};

}  // namespace talven::core
