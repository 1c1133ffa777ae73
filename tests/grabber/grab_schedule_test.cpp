/*
 * Drives the grab schedule with made-up clock readings and checks which picture time, if there is
 * one, each reading makes due. Each case of the table has one schedule, built from a period and a
 * start time, which takes the case's readings in order and carries its state from one to the next.
 * Times are written as calendar text and turned into UTC microseconds, so no real clock is read.
 */
#include "grabber/grab_schedule.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "grabber/utc_time.h"

namespace talven::grabber {
namespace {

// All six numbers must be read; fewer fail the test but do not stop it. %d reads "09" as decimal
// 9.
UtcMicros At(const char* text) {
  platform::DosDateTime time;
  EXPECT_EQ(std::sscanf(text, "%d-%d-%d %d:%d:%d", &time.year, &time.month, &time.day, &time.hour,
                        &time.minute, &time.second),
            6);
  return FromCalendar(time);
}

// The clock read at the end of successive frames, and the picture each reading makes due.
struct Reading {
  const char* now;
  const char* due;  // nullptr: none
};

struct Case {
  const char* name;
  int period_minutes;
  const char* start;
  std::vector<Reading> readings;
};

TEST(GrabScheduleTest, PicturesAreDueAtMultiplesOfThePeriodInUtc) {
  // Periods count from midnight UTC, not from the start. With 7 minutes, the last multiple of a
  // day is 205 * 7 = 1435 minutes, or 23:55, and the next picture falls at 00:00, five minutes
  // later. With 10 minutes, a first reading at 10:37:12 gives 10:30:00, and 10:10 and 10:20 are
  // passed over.
  const std::vector<Case> cases = {
      {"ten minutes: the first multiple after the start, then every ten minutes",
       10,
       "2024-03-01 10:03:00",
       {{"2024-03-01 10:09:59", nullptr},
        {"2024-03-01 10:10:00", "2024-03-01 10:10:00"},
        {"2024-03-01 10:10:00", nullptr},
        {"2024-03-01 10:19:59", nullptr},
        {"2024-03-01 10:20:00", "2024-03-01 10:20:00"}}},
      {"a start on a multiple takes no picture of the empty screen",
       10,
       "2024-03-01 10:00:00",
       {{"2024-03-01 10:00:00", nullptr}, {"2024-03-01 10:10:00", "2024-03-01 10:10:00"}}},
      {"a frame late by more than a period takes one picture, for the latest multiple",
       10,
       "2024-03-01 10:03:00",
       {{"2024-03-01 10:37:12", "2024-03-01 10:30:00"},
        {"2024-03-01 10:39:59", nullptr},
        {"2024-03-01 10:40:00", "2024-03-01 10:40:00"}}},
      {"a day's period falls at midnight UTC",
       1440,
       "2024-02-28 23:00:00",
       {{"2024-02-28 23:59:59", nullptr},
        {"2024-02-29 00:00:00", "2024-02-29 00:00:00"},
        {"2024-03-01 00:00:00", "2024-03-01 00:00:00"}}},
      {"seven minutes count from midnight, and start again there",
       7,
       "2024-03-01 00:00:30",
       {{"2024-03-01 00:07:00", "2024-03-01 00:07:00"},
        {"2024-03-01 00:14:00", "2024-03-01 00:14:00"},
        {"2024-03-01 23:55:00", "2024-03-01 23:55:00"},
        {"2024-03-01 23:59:59", nullptr},
        {"2024-03-02 00:00:00", "2024-03-02 00:00:00"},
        {"2024-03-02 00:07:00", "2024-03-02 00:07:00"}}},
      {"a clock set back by hours starts again from the new time",
       10,
       "2024-03-01 15:03:00",
       {{"2024-03-01 15:10:00", "2024-03-01 15:10:00"},
        {"2024-03-01 09:01:00", nullptr},
        {"2024-03-01 09:10:00", "2024-03-01 09:10:00"}}},
      {"a clock set back by less than a period waits for the next multiple",
       10,
       "2024-03-01 10:03:00",
       {{"2024-03-01 10:10:00", "2024-03-01 10:10:00"},
        {"2024-03-01 10:05:00", nullptr},
        {"2024-03-01 10:19:00", nullptr},
        {"2024-03-01 10:20:00", "2024-03-01 10:20:00"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GrabSchedule schedule(c.period_minutes, At(c.start));
    for (const Reading& reading : c.readings) {
      SCOPED_TRACE(reading.now);
      // Due changes the schedule, so the order and number of calls matter: a second reading of
      // 10:10:00 gives nothing, as that picture was already given out.
      const std::optional<UtcMicros> due = schedule.Due(At(reading.now));
      if (reading.due == nullptr) {
        EXPECT_FALSE(due.has_value()) << ReadableTime(*due);
      } else {
        // Ends the whole test when nothing is due, since the next line reads *due.
        ASSERT_TRUE(due.has_value());
        EXPECT_EQ(ReadableTime(*due), ReadableTime(At(reading.due)));
      }
    }
  }
}

}  // namespace
}  // namespace talven::grabber
