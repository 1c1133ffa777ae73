/*
 * Parses small input scripts and delivers their actions to a test machine's keyboard and mouse.
 * Each script line starts with a frame number, and DeliverThrough(n) hands over the pending
 * actions up to frame n, so the tests call it with rising frames and look at the devices in
 * between. The remaining tests check the error text that Parse leaves for a line it refuses.
 */
#include "app/input_script.h"

#include <gtest/gtest.h>

#include "support/test_machine.h"

namespace talven::app {
namespace {

// Empties the keyboard queue, so the next call sees only the keys delivered since this one.
std::vector<int> Drain(platform::Keyboard& keyboard) {
  std::vector<int> codes;
  while (keyboard.KeyPressed()) codes.push_back(keyboard.ReadKey());
  return codes;
}

TEST(InputScriptTest, DeliversKeysAsTheBiosReadsThem) {
  std::string error;
  auto script = InputScript::Parse(
      "# comment\n\n2 key F1 alt+x + Enter\n2 key alt+minus alt+equals alt+m Esc\n3 type Ab\n", "s", error);
  ASSERT_TRUE(script) << error;
  testing::TestMachine test;
  script->DeliverThrough(1, test.machine.Keys(), test.machine.Mouse());
  EXPECT_TRUE(Drain(test.machine.Keys()).empty());
  script->DeliverThrough(2, test.machine.Keys(), test.machine.Mouse());
  // A key without a character of its own reads as two codes, 0 and then a second one: F1 is 0, 59
  // and alt+x is 0, 45. A lone + is a key in itself.
  EXPECT_EQ(Drain(test.machine.Keys()), (std::vector<int>{0, 59, 0, 45, '+', 13, 0, 130, 0, 131, 0, 50, 27}));
  script->DeliverThrough(3, test.machine.Keys(), test.machine.Mouse());
  EXPECT_EQ(Drain(test.machine.Keys()), (std::vector<int>{'A', 'b'}));
  EXPECT_TRUE(script->Exhausted());
}

TEST(InputScriptTest, MovesAndPressesTheMouse) {
  std::string error;
  auto script =
      InputScript::Parse("1 mouse 100 200\n1 press left\n2 press right\n3 release left\n", "s", error);
  ASSERT_TRUE(script) << error;
  testing::TestMachine test;
  platform::HostMouse& mouse = test.machine.Mouse();
  script->DeliverThrough(1, test.machine.Keys(), mouse);
  EXPECT_EQ(mouse.x, 100);
  EXPECT_EQ(mouse.y, 200);
  // Left is bit 1 and right is bit 2, so the mask goes from 1 to 3 with both held, then to 2 once
  // left is released.
  EXPECT_EQ(mouse.buttons, 1);
  script->DeliverThrough(2, test.machine.Keys(), mouse);
  EXPECT_EQ(mouse.buttons, 3);
  script->DeliverThrough(3, test.machine.Keys(), mouse);
  EXPECT_EQ(mouse.buttons, 2);
}

TEST(InputScriptTest, NoMouseAtFrameZeroHoldsBeforeTheFirstFrame) {
  struct Case {
    std::string script;
    bool present_before_start;
  };
  for (const Case& test_case : {Case{"0 nomouse\n", false}, Case{"3 nomouse\n", true}}) {
    std::string error;
    auto script = InputScript::Parse(test_case.script, "s", error);
    ASSERT_TRUE(script) << error;
    testing::TestMachine test;
    // Frame -1 comes before the first frame, yet a nomouse at frame 0 must already hold here,
    // while one at frame 3 must not.
    script->DeliverThrough(-1, test.machine.Keys(), test.machine.Mouse());
    EXPECT_EQ(test.machine.Mouse().present, test_case.present_before_start) << test_case.script;
    script->DeliverThrough(3, test.machine.Keys(), test.machine.Mouse());
    EXPECT_FALSE(test.machine.Mouse().present);
  }
}

TEST(InputScriptTest, ActionsComeInFrameOrderWhateverTheLineOrder) {
  std::string error;
  auto script = InputScript::Parse("5 key b\n1 key a\n5 key c\n", "s", error);
  ASSERT_TRUE(script) << error;
  EXPECT_EQ(script->NextFrame(), 1);
  testing::TestMachine test;
  script->DeliverThrough(5, test.machine.Keys(), test.machine.Mouse());
  // Keys of the same frame keep their order in the script, so b comes before c.
  EXPECT_EQ(Drain(test.machine.Keys()), (std::vector<int>{'a', 'b', 'c'}));
}

TEST(InputScriptTest, ScreenshotIsTakenInItsPlaceAmongTheKeys) {
  std::string error;
  auto script = InputScript::Parse("2 key a\n2 shot  menu screen.png \n2 key b\n", "s", error);
  ASSERT_TRUE(script) << error;
  testing::TestMachine test;
  std::vector<std::string> shots;
  std::vector<int> keys_at_shot;
  // The callback runs in the middle of delivery. Draining the queue there shows that a had been
  // delivered and b had not.
  script->DeliverThrough(2, test.machine.Keys(), test.machine.Mouse(), [&](const std::string& path) {
    shots.push_back(path);
    keys_at_shot = Drain(test.machine.Keys());
  });
  // Spaces around the file name are dropped and the one inside it is kept.
  EXPECT_EQ(shots, (std::vector<std::string>{"menu screen.png"}));
  EXPECT_EQ(keys_at_shot, (std::vector<int>{'a'}));
  EXPECT_EQ(Drain(test.machine.Keys()), (std::vector<int>{'b'}));
}

TEST(InputScriptTest, BadLinesAreNamedWithTheirNumber) {
  // Blank lines count towards the line number, so the bad key after an empty line is reported at
  // s:2. A shot followed only by spaces or carriage returns has no file name.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"x key a", "s:1"},     {"1 jump", "s:1"},         {"1 key\n", "s:1"},     {"\n1 key F11", "s:2"},
      {"1 mouse 5", "s:1"},   {"1 press middle", "s:1"}, {"1 key alt+1", "s:1"}, {"1 mouse 1 2 3", "s:1"},
      {"-1 key a", "s:1"},    {"1 shot", "s:1"},         {"1 shot   ", "s:1"},   {"1 shot\r\n", "s:1"},
      {"1 shot \r\r", "s:1"},
  };
  for (const auto& [text, where] : cases) {
    std::string error;
    EXPECT_FALSE(InputScript::Parse(text, "s", error)) << text;
    // rfind with position 0 can match only at the start, so this tests that the message begins
    // with the place.
    EXPECT_EQ(error.rfind(where + ":", 0), 0u) << error;
  }
}

// A bad line is repeated in the message, but never more than 80 characters of it, and its control
// bytes escaped, so the message stays one short line whatever the file holds.
TEST(InputScriptTest, BadLineIsQuotedShortAndPrintable) {
  const std::string long_line = "1 jump " + std::string(500, 'x');
  const std::string control_line = std::string("1 key \x1b[2J\x07");
  std::string error;
  EXPECT_FALSE(InputScript::Parse(long_line, "s", error));
  // The 7 characters of "1 jump " and 73 x's make up the 80 that are quoted; the dots after the
  // closing quote mark the cut.
  EXPECT_EQ(error, "s:1: unknown action 'jump': '1 jump " + std::string(73, 'x') + "'...");
  EXPECT_FALSE(InputScript::Parse(control_line, "s", error));
  EXPECT_EQ(error, "s:1: unknown key '\\x1b[2J\\x07': '1 key \\x1b[2J\\x07'");
}

}  // namespace
}  // namespace talven::app
