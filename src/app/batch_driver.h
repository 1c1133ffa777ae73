#pragma once
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "app/input_script.h"
#include "core/frame_observer.h"
#include "platform/machine/machine.h"
#include "platform/video/frame_render.h"

namespace talven::app {

// Drives a run from outside: feeds the input script at its frames, ends the frame cycle as Alt-X would
// after a number of frames or on a quit request of the host, logs frames, and leaves a screenshot and a
// state dump when the program ends.
class BatchDriver final : public core::FrameObserver {
 public:
  struct Settings {
    int frames = -1;
    std::string screenshot_path;
    std::string state_dump_path;
    std::string frame_log_path;
  };

  BatchDriver(platform::Machine& machine, Settings settings, std::optional<InputScript> script);

  void FrameStarting(int frame_number) override;
  bool FrameEnded(int frame_number, const core::FrameReport& report) override;
  // A wait for input with nothing to read: the script's next actions come early; with none left the
  // host is asked to quit, as by the window's close button.
  void InputStarved();
  // Status values the state dump reports, refreshed by whoever owns them.
  void NoteStatus(std::string key, std::string value);
  // Called at the end of every frame to refresh status values that live outside the program state.
  void SetStatusSource(std::function<void(BatchDriver&)> source) { status_source_ = std::move(source); }

  // Called when the program ends, however it ends. False when an output file (this one, or the frame
  // log earlier) could not be written; each failure has been reported on standard error.
  bool WriteResults();

 private:
  std::string* StatusValue(std::string_view key);
  void ReportWriteFailure(std::string_view option, const std::string& path, int error_number);

  platform::Machine& machine_;
  Settings settings_;
  std::optional<InputScript> script_;
  InputScript::ShotWriter write_shot_;  // the script's screenshots, of the screen as shown
  std::ofstream frame_log_;
  std::optional<platform::RgbImage> final_screen_;
  std::vector<std::pair<std::string, std::string>> status_;
  std::function<void(BatchDriver&)> status_source_;
  int frames_done_ = 0;
  int current_frame_ = 0;
  int starved_waits_ = 0;
  bool write_failed_ = false;
};

}  // namespace talven::app
