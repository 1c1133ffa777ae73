/*
 * Turns the option texts into TalgrabSettings, or into one line saying what was refused.
 * CheckTalgrabOptions goes through them in a fixed order and stops at the first bad one, so a user
 * with two mistakes sees them one at a time. An option that was not given leaves the default in
 * the settings. Numbers pass through Number or WholeNumber and the start time through
 * ParseUtcTime, and the directory, period, keep count and program go to the grabber's own check at
 * the end.
 */
#include "talgrab/talgrab_settings.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "station/palettes.h"
#include "talgrab/messages.h"

namespace talven::talgrab {

namespace {

// Takes the text only as a whole: from_chars skips no leading space and accepts no plus sign, and
// stopping before the end, as in 5Hz, is a refusal. It does read inf and nan, hence the test for a
// finite value.
std::optional<double> Number(const std::string& text) {
  double value = 0.0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc{} || stop != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Both bounds are included. A fraction such as 85.5 stops at the point and is refused, as is a
// number too large for int.
std::optional<int> WholeNumber(const std::string& text, int lowest, int highest) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc{} || stop != end || value < lowest || value > highest) return std::nullopt;
  return value;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace

std::optional<int64_t> ParseUtcTime(const std::string& text) {
  std::tm parts{};
  char tail = 0;
  // The seventh conversion is there to catch trailing text: a full match gives exactly 6, while a
  // Z after the seconds makes it 7 and the time is refused.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
                  &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &tail) != 6)
    return std::nullopt;
  // A copy of the fields as typed, since timegm rewrites its argument. The typed year and month
  // are then shifted to what tm expects, years from 1900 and months from 0: 2024-03 becomes 124
  // and 2.
  const std::tm given = parts;
  parts.tm_year -= 1900;
  parts.tm_mon -= 1;
  const std::time_t seconds = timegm(&parts);
  // timegm carries an out-of-range field over (February 30th to March 2nd): such a date is refused.
  if (parts.tm_year + 1900 != given.tm_year || parts.tm_mon + 1 != given.tm_mon ||
      parts.tm_mday != given.tm_mday || parts.tm_hour != given.tm_hour || parts.tm_min != given.tm_min ||
      parts.tm_sec != given.tm_sec)
    return std::nullopt;
  // Microseconds, as elsewhere in the settings: 1970-01-02 00:00:00 is 86400 seconds and gives
  // 86400000000. A leap second written as :60 does not get here, because timegm carries it into
  // the next minute.
  return int64_t{seconds} * 1'000'000;
}

SettingsCheck CheckTalgrabOptions(const TalgrabOptions& options) {
  // Returns no settings at all, so those filled in so far are dropped with the refusal.
  const auto refuse = [](std::string line) { return SettingsCheck{std::nullopt, std::move(line)}; };
  TalgrabSettings settings;

  std::string input_error;
  const std::optional<platform::AudioInputSpec> input = platform::ParseAudioInput(options.input, input_error);
  if (!input) return refuse(input_error);
  settings.input = *input;
  // A start time and a recording need each other: either one alone is refused. TalgrabMain relies
  // on this when it takes the start time as the sign of a batch run.
  if (options.start) {
    settings.start_utc_us = ParseUtcTime(*options.start);
    if (!settings.start_utc_us)
      return refuse(
          "--start takes the UTC time of the recording's first sample as \"YYYY-MM-DD HH:MM:SS\", not " +
          Quoted(*options.start));
    if (input->kind != platform::AudioInputSpec::Kind::kFile)
      return refuse("--start needs a recording as --input");
  } else if (input->kind == platform::AudioInputSpec::Kind::kFile) {
    return refuse("--input " + Quoted(options.input) +
                  " is a recording: give --start, the UTC time of its first sample");
  }

  if (options.span) {
    // The search begins at the second character, so a leading minus stays with the low number:
    // -5-10 splits into -5 and 10 and is refused for being below zero, while 1000-1300 splits at
    // position 4.
    const size_t dash = options.span->find('-', 1);
    const std::optional<double> low =
        dash == std::string::npos ? std::nullopt : Number(options.span->substr(0, dash));
    const std::optional<double> high =
        dash == std::string::npos ? std::nullopt : Number(options.span->substr(dash + 1));
    // Equal ends are refused as well, since the span would have no width.
    if (!low || !high || *low < 0.0 || *high <= *low)
      return refuse("--span takes LOW-HIGH in audio hertz, LOW below HIGH, not " + Quoted(*options.span));
    settings.analysis.span_low_hz = *low;
    settings.analysis.span_high_hz = *high;
  }
  if (options.resolution) {
    const std::optional<double> hz = Number(*options.resolution);
    if (!hz || *hz <= 0.0)
      return refuse("--resolution takes a bin width in hertz, not " + Quoted(*options.resolution));
    settings.analysis.resolution_hz = *hz;
  }
  if (options.column) {
    const std::optional<double> seconds = Number(*options.column);
    // The lower limit comes from the analysis plan, but the message and the help text spell it out
    // as 0.1, so all three have to change together.
    if (!seconds || *seconds < station::AnalysisPlan::kShortestColumnSeconds || *seconds > 3600.0)
      return refuse("--column takes seconds from 0.1 to 3600, not " + Quoted(*options.column));
    settings.analysis.column_seconds = *seconds;
  }
  if (options.db_range) {
    const std::optional<double> db = Number(*options.db_range);
    if (!db || *db < 1.0 || *db > 200.0)
      return refuse("--db-range takes decibels from 1 to 200, not " + Quoted(*options.db_range));
    settings.style.level.range_db = *db;
  }
  if (options.db_floor) {
    const std::optional<double> db = Number(*options.db_floor);
    if (!db || *db < -300.0 || *db > 100.0)
      return refuse("--db-floor takes decibels of full scale (-300 to 100), not " +
                    Quoted(*options.db_floor));
    settings.style.level.floor_db = *db;
  }
  if (options.palette) {
    // The lookup only tests that the name exists; the settings keep the name, not the palette
    // found.
    if (!station::FindPalette(*options.palette, station::kMostLevels)) {
      std::string names;
      for (const std::string_view name : station::kPaletteNames)
        names += (names.empty() ? "" : ", ") + std::string(name);
      return refuse("--palette takes " + names + ", not " + Quoted(*options.palette));
    }
    settings.style.palette_name = *options.palette;
  }
  // Any text is taken as the title, including an empty one.
  settings.style.title = options.title;
  if (options.dial) {
    const std::optional<double> hz = Number(*options.dial);
    // Zero is accepted; the labels add the dial to the audio frequency.
    if (!hz || *hz < 0.0 || *hz > 1e12)
      return refuse("--dial takes the receiver's dial frequency in hertz (10140000), not " +
                    Quoted(*options.dial));
    settings.style.dial_hz = *hz;
  }
  if (options.format) {
    const std::optional<station::ImageFormat> format = station::ParseImageFormat(*options.format);
    if (!format) return refuse("--format takes png or jpg, not " + Quoted(*options.format));
    settings.format = *format;
  }
  // Has to follow the format, because it looks at the format already settled. The number is
  // checked first, so a quality of 0 gets the line about the range whatever the format.
  if (options.quality) {
    const std::optional<int> quality = WholeNumber(*options.quality, 1, 100);
    if (!quality)
      return refuse("--quality takes a whole number from 1 to 100, not " + Quoted(*options.quality));
    if (settings.format != station::ImageFormat::kJpeg) return refuse("--quality needs --format jpg");
    settings.jpeg_quality = *quality;
  }
  if (options.stack) {
    // A stack of one period is refused, as it would be a mean over a single picture's period.
    const std::optional<int> stack = WholeNumber(*options.stack, 2, TalgrabSettings::kMostStacked);
    if (!stack)
      return refuse("--stack takes a number of periods from 2 to " +
                    std::to_string(TalgrabSettings::kMostStacked) + ", not " + Quoted(*options.stack));
    settings.stack = *stack;
  }
  // The directory, period, keep and program as the grabber checks them.
  const grabber::GrabCheck files =
      grabber::CheckGrabOptions({options.directory, options.period, options.keep, options.run});
  // The grabber words its refusals with its own option names, so they are changed to this
  // program's before they are shown. The text about the directory stands in when the grabber gives
  // no reason.
  if (!files.settings) return refuse(OwnOptionNames(files.refusal.value_or("--dir needs a directory")));
  settings.files = *files.settings;
  return {settings, {}};
}

}  // namespace talven::talgrab
