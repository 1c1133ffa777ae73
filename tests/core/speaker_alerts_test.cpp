#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "audio/audio_generators.h"
#include "core/main_program.h"
#include "support/scripted_frames.h"
#include "support/test_machine.h"

namespace talven::core {
namespace {

using Event = host::HeadlessHost::SpeakerEvent;

// The speaker's changes from a moment on, with times relative to the first of them.
std::vector<Event> EventsFrom(const std::vector<Event>& events, size_t first) {
  std::vector<Event> relative;
  for (size_t i = first; i < events.size(); ++i)
    relative.push_back({events[i].time_us - events[first].time_us, events[i].frequency_hz});
  return relative;
}

TEST(SpeakerAlertsTest, BeepAndLongBeepSilenceTheTestToneWhichTheNextAltEqualsOnlyForgets) {
  testing::TestMachine test;
  test.machine.SoundCard().AttachSource(std::make_unique<platform::ToneAudioSource>(700.0));
  testing::ScriptedFrames frames;
  MainProgram program(test.machine, &frames);
  frames.quit_after_frames = 6;
  size_t first_event = 0;
  std::vector<bool> tone_on;
  frames.at_start = [&](int frame) {
    if (frame == 1) first_event = test.host.SpeakerEvents().size();
    if (frame >= 1 && frame <= 4) test.machine.Keys().PushExtended(platform::scan::kAltEquals);
  };
  frames.at_end = [&](int frame, const FrameReport&) {
    if (frame == 1) program.Beep();
    if (frame == 3) program.Alerts().LongBeep();
    tone_on.push_back(program.Tone().On());
  };
  EXPECT_EQ(testing::RunToEnd(program), 0);
  // Frame 1: tone on, then the beep ends in silence; frame 2: the key only clears ToneOn (the speaker
  // is switched off once more); frame 3: the tone again, ended by the long beep; frame 4: cleared.
  const std::vector<Event> events = EventsFrom(test.host.SpeakerEvents(), first_event);
  ASSERT_EQ(events.size(), 8u);
  EXPECT_EQ(events[0].frequency_hz, 900);
  EXPECT_EQ(events[1].frequency_hz, 1000);
  EXPECT_EQ(events[2], (Event{events[1].time_us + 50'000, 0}));
  EXPECT_EQ(events[3].frequency_hz, 0);
  EXPECT_EQ(events[4].frequency_hz, 900);
  EXPECT_EQ(events[5].frequency_hz, 600);
  EXPECT_EQ(events[6], (Event{events[5].time_us + 2'000'000, 0}));
  EXPECT_EQ(events[7].frequency_hz, 0);
  EXPECT_EQ(tone_on, (std::vector<bool>{false, true, false, true, false, false}));
}

}  // namespace
}  // namespace talven::core
