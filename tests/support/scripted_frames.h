#pragma once
#include <functional>

#include "core/frame_observer.h"
#include "core/main_program.h"
#include "core/program_state.h"
#include "support/throwing_exit.h"

namespace talven::testing {

// Runs a callback at the start and end of chosen frames, and ends the run after a number of frames.
class ScriptedFrames final : public core::FrameObserver {
 public:
  int quit_after_frames = 4;
  std::function<void(int)> at_start;
  std::function<void(int, core::ProgramState&)> at_end;

  void FrameStarting(int frame_number) override {
    if (at_start) at_start(frame_number);
  }
  void FrameEnded(int frame_number, core::ProgramState& state) override {
    if (at_end) at_end(frame_number, state);
    if (frame_number + 1 >= quit_after_frames) state.QuitRequested = true;
  }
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
