#pragma once
#include <functional>

#include "core/frame_observer.h"
#include "core/main_program.h"
#include "support/throwing_exit.h"

namespace talven::testing {

// Runs a callback at the start and end of chosen frames, and ends the run after a number of frames.
class ScriptedFrames final : public core::FrameObserver {
 public:
  int quit_after_frames = 4;
  std::function<void(int)> at_start;
  // Sees what the frame left; may end the run after this frame with EndAfterThisFrame().
  std::function<void(int, const core::FrameReport&)> at_end;

  // The frame cycle ends after the frame now ending, as after Alt-X.
  void EndAfterThisFrame() { end_requested_ = true; }

  void FrameStarting(int frame_number) override {
    if (at_start) at_start(frame_number);
  }
  bool FrameEnded(int frame_number, const core::FrameReport& report) override {
    end_requested_ = false;
    if (at_end) at_end(frame_number, report);
    return end_requested_ || frame_number + 1 >= quit_after_frames;
  }

 private:
  bool end_requested_ = false;
};

// Runs the program to its end; returns the exit code, however the program ended.
inline int RunToEnd(core::MainProgram& program) {
  try {
    return program.Run();
  } catch (const ProgramEnded& ended) {
    return ended.exit_code;
  }
}

}  // namespace talven::testing
