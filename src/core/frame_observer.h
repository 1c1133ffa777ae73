#pragma once
#include <cstdint>
#include <string_view>

namespace talven::core {

// What a frame leaves for whoever watches the frame cycle.
struct FrameReport {
  int16_t current_row = 0;  // the waterfall row the next frame draws
  int16_t max_freq_hz = 0;  // the strongest frequency of the frame, as "Max Freq=" shows it
  std::string_view max_freq_text;
  bool quit_requested = false;  // Alt-X: the program ends after this frame
};

// Lets whoever runs the program watch the frame cycle (batch scripts, frame logs). The program works
// the same without one.
class FrameObserver {
 public:
  virtual ~FrameObserver() = default;
  virtual void FrameStarting(int frame_number) = 0;
  // True ends the frame cycle after this frame, as Alt-X does.
  virtual bool FrameEnded(int frame_number, const FrameReport& report) = 0;
};

}  // namespace talven::core
