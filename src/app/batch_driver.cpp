#include "app/batch_driver.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>

#include "platform/video/png_writer.h"
#include "text/quoted_text.h"

namespace talven::app {

namespace {
// Waits for input with an exhausted script before a headless run stops waiting for the program to end
// by itself.
constexpr int kStarvedWaitsBeforeClose = 10;
}  // namespace

BatchDriver::BatchDriver(platform::Machine& machine, Settings settings,
                         std::optional<host::InputScript> script)
    : machine_(machine),
      settings_(std::move(settings)),
      script_(std::move(script)),
      write_shot_([this](const std::string& path) {
        errno = 0;
        if (!platform::WritePng(platform::RenderVisible(machine_.Screen()), path))
          ReportWriteFailure("shot", path, errno);
      }) {
  if (!settings_.frame_log_path.empty()) {
    frame_log_.open(settings_.frame_log_path, std::ios::app);
    if (!frame_log_.is_open()) ReportWriteFailure("--log-frames", settings_.frame_log_path, errno);
  }
  if (script_) script_->DeliverThrough(-1, machine_.Keys(), machine_.Mouse(), write_shot_);
}

void BatchDriver::FrameStarting(int frame_number) {
  current_frame_ = frame_number;
  if (script_) script_->DeliverThrough(frame_number, machine_.Keys(), machine_.Mouse(), write_shot_);
}

bool BatchDriver::FrameEnded(int frame_number, const core::FrameReport& report) {
  frames_done_ = frame_number + 1;
  bool ending = report.quit_requested;
  if (settings_.frames >= 0 && frames_done_ >= settings_.frames) ending = true;
  // The host's quit request reaches the frame cycle here, at the end of its frame; every other wait
  // ends the program on it by itself (platform/host_link/quit_request.h).
  if (machine_.Host().QuitRequested()) ending = true;
  NoteStatus("MaxFreqText", std::string(report.max_freq_text));
  NoteStatus("CurrentRow", std::to_string(report.current_row));
  if (status_source_) status_source_(*this);
  const std::string* cpu_time_text = StatusValue("CpuTimeText");
  if (frame_log_.is_open()) {
    // Wall-clock time, so that outside measurements (a tone played at a known moment) line up.
    const auto wall_us = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    frame_log_ << wall_us << ' ' << frame_number << ' ' << report.max_freq_hz << ' '
               << (cpu_time_text ? *cpu_time_text : "") << '\n';
    frame_log_.flush();
    if (!frame_log_) {
      // A full disk, say: said once, the run goes on, and its exit code tells.
      ReportWriteFailure("--log-frames", settings_.frame_log_path, errno);
      frame_log_.close();
    }
  }
  if (ending) final_screen_ = platform::RenderVisible(machine_.Screen());
  return ending;
}

void BatchDriver::InputStarved() {
  if (script_ && !script_->Exhausted()) {
    current_frame_ = std::max(current_frame_, script_->NextFrame());
    script_->DeliverThrough(current_frame_, machine_.Keys(), machine_.Mouse(), write_shot_);
    return;
  }
  if (++starved_waits_ >= kStarvedWaitsBeforeClose) machine_.Host().RequestQuit();
}

std::string* BatchDriver::StatusValue(std::string_view key) {
  for (auto& [name, value] : status_)
    if (name == key) return &value;
  return nullptr;
}

void BatchDriver::NoteStatus(std::string key, std::string value) {
  if (std::string* existing = StatusValue(key)) {
    *existing = std::move(value);
  } else {
    status_.emplace_back(std::move(key), std::move(value));
  }
}

void BatchDriver::ReportWriteFailure(std::string_view option, const std::string& path, int error_number) {
  std::cerr << option << ": cannot write " << platform::QuoteForMessage(path) << ": "
            << (error_number != 0 ? std::strerror(error_number) : "write error") << '\n';
  write_failed_ = true;
}

bool BatchDriver::WriteResults() {
  if (!settings_.screenshot_path.empty()) {
    const platform::RgbImage image =
        final_screen_ ? *final_screen_ : platform::RenderVisible(machine_.Screen());
    errno = 0;
    if (!platform::WritePng(image, settings_.screenshot_path))
      ReportWriteFailure("--screenshot", settings_.screenshot_path, errno);
  }
  if (!settings_.state_dump_path.empty()) {
    errno = 0;
    std::ofstream dump(settings_.state_dump_path);
    dump << "frames=" << frames_done_ << '\n';
    for (const auto& [key, value] : status_) dump << key << '=' << value << '\n';
    // Only closing shows a write that the disk refused.
    dump.close();
    if (!dump) ReportWriteFailure("--state-dump", settings_.state_dump_path, errno);
  }
  return !write_failed_;
}

}  // namespace talven::app
