#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "grabber/directory_lock.h"
#include "station/analysis_plan.h"
#include "station/period_picture.h"
#include "support/scratch_directory.h"
#include "talgrab/station_recordings.h"
#include "talgrab/talgrab_settings.h"

namespace talven::talgrab {
namespace {

using testing::ReadRed;
using testing::RedChannel;
using testing::RunTalgrab;
using testing::TalgrabRun;

constexpr int kRateHz = 12000;
constexpr double kCarrierHz = 1111.1;
constexpr const char* kStart = "2026-03-01 10:00:30";
// The carrier is keyed on from 10:01:00 to 10:02:00: columns 60 to 119 of the 10:00 picture.
constexpr double kOnS = 30.0;
constexpr double kOffS = 90.0;
constexpr int kFirstOnColumn = 60;
constexpr int kLastOnColumn = 119;

class TalgrabBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    recording_ = (directory_.Path() / "keyed.wav").string();
    testing::TestNoise noise(0.1F);
    testing::WriteRecording(recording_, kRateHz, 150.0, [&](double t) {
      return noise() + (t >= kOnS && t < kOffS ? testing::Carrier(kCarrierHz, t, 0.05F) : 0.0F);
    });
    pictures_ = directory_.Path() / "pictures";
    std::filesystem::create_directory(pictures_);
  }

  TalgrabRun Batch(std::vector<std::string> more) {
    std::vector<std::string> arguments = {"--input",          recording_, "--start", kStart,      "--dir",
                                          pictures_.string(), "--period", "5",       "--palette", "grey"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return RunTalgrab(arguments);
  }

  // Where the data of the 10:00 picture lies, for the style given.
  static station::PictureLayout Layout(const station::PictureStyle& style) {
    const station::AnalysisPlan plan = *station::MakeAnalysisPlan({}, kRateHz).plan;
    const station::PeriodGrid grid(0, 300'000'000, 1'000'000, plan.bin_count);
    return station::LayoutFor(grid, plan, style);
  }

  testing::ScratchDirectory directory_;
  std::string recording_;
  std::filesystem::path pictures_;
};

TEST_F(TalgrabBatchTest, KeyedCarrierLandsOnItsRowAndColumns) {
  const TalgrabRun run = Batch({});
  ASSERT_EQ(run.exit_code, 0) << run.errors;
  // The recording ends inside the 10:00 period, which is written with what it has.
  const RedChannel picture = ReadRed((pictures_ / "20260301-1000Z.png").string());
  ASSERT_GT(picture.width, 0);
  station::PictureStyle style;
  style.palette_name = "grey";
  const station::PictureLayout layout = Layout(style);
  const station::AnalysisPlan plan = *station::MakeAnalysisPlan({}, kRateHz).plan;
  const int expected_row = static_cast<int>(std::lround(kCarrierHz / plan.bin_hz)) - plan.first_bin;

  // The brightest row over the keyed minute.
  int brightest_row = -1;
  long brightest = -1;
  for (int row = 0; row < layout.rows; ++row) {
    long sum = 0;
    for (int column = kFirstOnColumn; column <= kLastOnColumn; ++column)
      sum += picture.At(layout.data_left + column, layout.DataY(row));
    if (sum > brightest) {
      brightest = sum;
      brightest_row = row;
    }
  }
  EXPECT_LE(std::abs(brightest_row - expected_row), 1)
      << "row " << brightest_row << ", expected " << expected_row;

  // The columns where that row is bright: the keyed minute, within a column at each end.
  std::vector<int> bright_columns;
  for (int column = 0; column < layout.columns; ++column) {
    if (picture.At(layout.data_left + column, layout.DataY(brightest_row)) > 200)
      bright_columns.push_back(column);
  }
  ASSERT_FALSE(bright_columns.empty());
  EXPECT_LE(std::abs(bright_columns.front() - kFirstOnColumn), 1);
  EXPECT_LE(std::abs(bright_columns.back() - kLastOnColumn), 1);
  EXPECT_LE(bright_columns.size(), static_cast<size_t>(kLastOnColumn - kFirstOnColumn + 3));
}

TEST_F(TalgrabBatchTest, DialMovesTheLabelsNotTheData) {
  ASSERT_EQ(Batch({}).exit_code, 0);
  const RedChannel audio = ReadRed((pictures_ / "20260301-1000Z.png").string());
  ASSERT_EQ(Batch({"--dial", "10138700"}).exit_code, 0);
  const RedChannel radio = ReadRed((pictures_ / "20260301-1000Z.png").string());

  station::PictureStyle audio_style;
  station::PictureStyle radio_style;
  radio_style.dial_hz = 10138700.0;
  const station::PictureLayout audio_layout = Layout(audio_style);
  const station::PictureLayout radio_layout = Layout(radio_style);
  // The radio frequency's labels are wider, so the data moves right; the data itself is the same.
  EXPECT_GT(radio_layout.data_left, audio_layout.data_left);
  for (int row = 0; row < audio_layout.rows; ++row) {
    for (int column = 0; column < audio_layout.columns; ++column) {
      ASSERT_EQ(audio.At(audio_layout.data_left + column, audio_layout.DataY(row)),
                radio.At(radio_layout.data_left + column, radio_layout.DataY(row)))
          << "row " << row << ", column " << column;
    }
  }
}

// The grabber's files: the newest pictures kept, a stranger named later than the newest left alone,
// latest.png and the page of the kept pictures, and each picture handed to --run, whose failures are
// the program's own lines.
TEST_F(TalgrabBatchTest, PicturesAreKeptPagedAndHandedOn) {
  directory_.WriteFile("pictures/20300101-0000Z.png", "a stranger");
  const TalgrabRun run = Batch({"--period", "1", "--keep", "2", "--run", "false"});
  ASSERT_EQ(run.exit_code, 0) << run.errors;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(pictures_)) {
    if (!entry.path().filename().string().starts_with(".")) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"20260301-1001Z.png", "20260301-1002Z.png", "20300101-0000Z.png",
                                             "index.html", "latest.png"}));
  const std::string page = directory_.ReadFile("pictures/index.html");
  EXPECT_NE(page.find("src=\"20260301-1002Z.png\""), std::string::npos);
  EXPECT_NE(page.find("href=\"20260301-1001Z.png\""), std::string::npos);
  EXPECT_EQ(page.find("20260301-1000Z.png"), std::string::npos);
  EXPECT_EQ(directory_.ReadFile("pictures/latest.png"), directory_.ReadFile("pictures/20260301-1002Z.png"));
  // The stranger is said once. The runs go one at a time (at batch speed a waiting picture gives way
  // to a newer one): each failure, drop or stop is a line of the program's own.
  size_t run_lines = 0;
  size_t stranger_lines = 0;
  std::istringstream errors(run.errors);
  for (std::string line; std::getline(errors, line);) {
    if (line.starts_with("talgrab: --dir: 1 picture is named later than")) {
      ++stranger_lines;
    } else {
      EXPECT_TRUE(line.starts_with("talgrab: --run: ")) << line;
      ++run_lines;
    }
  }
  EXPECT_EQ(stranger_lines, 1U) << run.errors;
  EXPECT_GE(run_lines, 1U) << run.errors;
}

// In JPEG, the page shows and lists the pictures under their own names, and latest.jpg.
TEST_F(TalgrabBatchTest, JpegPicturesArePagedUnderTheirOwnNames) {
  const TalgrabRun run = Batch({"--period", "1", "--format", "jpg"});
  ASSERT_EQ(run.exit_code, 0) << run.errors;
  const std::string page = directory_.ReadFile("pictures/index.html");
  EXPECT_NE(page.find("src=\"20260301-1002Z.jpg\""), std::string::npos) << page;
  EXPECT_NE(page.find("href=\"20260301-1001Z.jpg\""), std::string::npos) << page;
  EXPECT_NE(page.find("href=\"latest.jpg\""), std::string::npos) << page;
  EXPECT_EQ(page.find("latest.png"), std::string::npos) << page;
}

TEST_F(TalgrabBatchTest, BadValuesAreRefusedBeforeTheStartWithOneLine) {
  const std::string a_file = (directory_.Path() / "keyed.wav").string();
  const struct {
    std::vector<std::string> arguments;
    std::string says;
  } cases[] = {
      {{"--span", "1300-1000"}, "--span"},
      {{"--span", "5000-7000"}, "beyond the input's band"},
      {{"--span", "low-high"}, "--span"},
      {{"--resolution", "0.001"}, "1048576-point"},
      {{"--resolution", "-1"}, "--resolution"},
      {{"--column", "0.05"}, "--column"},
      {{"--palette", "rainbow"}, "--palette"},
      {{"--period", "0"}, "--period"},
      {{"--period", "1441"}, "--period"},
      {{"--dir", (directory_.Path() / "missing").string()}, "--dir"},
      {{"--dir", a_file}, "--dir"},
      {{"--dial", "ten"}, "--dial"},
      {{"--db-range", "0"}, "--db-range"},
      {{"--quality", "90"}, "--format jpg"},
      {{"--format", "gif"}, "--format"},
      {{"--stack", "1"}, "--stack"},
      {{"--keep", "0"}, "--keep"},
      {{"--run", "no-such-program-anywhere"}, "--run"},
      {{"--start", "2026-02-30 10:00:00"}, "--start"},
      {{"--input", "/no/such/recording.wav"}, "talgrab: --input: no such sound file"},
      {{"--bogus"}, "unknown option"},
  };
  for (const auto& refused : cases) {
    const TalgrabRun run = Batch(refused.arguments);
    const std::string shown =
        refused.arguments.front() + " " + (refused.arguments.size() > 1 ? refused.arguments[1] : "");
    EXPECT_EQ(run.exit_code, 2) << shown;
    EXPECT_TRUE(run.errors.starts_with("talgrab: ")) << shown << ": " << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << shown << ": " << run.errors;
    EXPECT_NE(run.errors.find(refused.says), std::string::npos) << shown << ": " << run.errors;
  }
  // A directory another grabber holds.
  {
    std::string refusal;
    const auto lock = grabber::DirectoryLock::Take(pictures_, refusal);
    ASSERT_TRUE(lock) << refusal;
    const TalgrabRun run = Batch({});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_TRUE(run.errors.starts_with("talgrab: ")) << run.errors;
    EXPECT_NE(run.errors.find("is in use by another grabber"), std::string::npos) << run.errors;
  }
  std::filesystem::remove(pictures_ / ".grabber.lock");
  // A recording needs its time; nothing was written for any of them.
  EXPECT_EQ(RunTalgrab({"--input", a_file, "--dir", pictures_.string()}).exit_code, 2);
  EXPECT_TRUE(std::filesystem::is_empty(pictures_));
}

}  // namespace
}  // namespace talven::talgrab
