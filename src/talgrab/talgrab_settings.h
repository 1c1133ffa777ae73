#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "audio/audio_input_option.h"
#include "grabber/grab_settings.h"
#include "station/analysis_plan.h"
#include "station/image_files.h"
#include "station/period_picture.h"
#include "talgrab/talgrab_options.h"

namespace talven::talgrab {

// The options checked: everything the run needs but the input's rate.
struct TalgrabSettings {
  static constexpr int kMostStacked = 48;

  platform::AudioInputSpec input;
  std::optional<int64_t> start_utc_us;  // a batch run of a recording
  station::AnalysisRequest analysis;
  grabber::GrabSettings files;  // directory, period, keep, program
  station::PictureStyle style;
  station::ImageFormat format = station::ImageFormat::kPng;
  int jpeg_quality = station::kDefaultJpegQuality;
  int stack = 0;  // periods stacked; 0: no stack

  int64_t PeriodUs() const { return int64_t{files.every_minutes} * 60'000'000; }
};

struct SettingsCheck {
  std::optional<TalgrabSettings> settings;
  std::string refusal;  // one line, without the program's name
};

// Every value checked before the start, so that a bad one is refused alike (one line, exit code 2).
// The span is checked against the input's band once the input is open (CheckAgainstInput).
SettingsCheck CheckTalgrabOptions(const TalgrabOptions& options);

// "2024-03-01 10:00:00" read as UTC; empty when it is not a valid time.
std::optional<int64_t> ParseUtcTime(const std::string& text);

}  // namespace talven::talgrab
