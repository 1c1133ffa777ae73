#include "core/key_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_generators.h"
#include "core/main_program.h"
#include "core/test_tone.h"
#include "core/utilities_menu.h"
#include "display/alerts.h"
#include "display/screen_layout.h"
#include "display/waterfall_paging.h"
#include "host/headless/input_script.h"
#include "pointer/pointer.h"
#include "support/scratch_directory.h"
#include "support/scripted_frames.h"
#include "support/silent_ring.h"
#include "support/test_machine.h"

namespace talven::core {
namespace {

constexpr int kWidth = platform::Video::kGraphicsWidth;
constexpr uint8_t kEsc = 27;

// The commands of other subsystems that the keys start, by the names the tests record them under.
constexpr const char* kRecordedCommands[] = {"SelectArea",   "ToggleDisplayMode", "EnterTimeOffset",
                                             "TimeMarkKey",  "SaveImageCommand",  "ViewStoredPictures",
                                             "RunAuxProgram"};

// Puts a key of the input script's names into the keyboard buffer.
void PushKey(platform::Keyboard& keyboard, std::string_view name) {
  host::InputScript::Action action{};
  ASSERT_TRUE(host::ParseKeyName(name, action)) << name;
  if (action.kind == host::InputScript::Action::Kind::kExtended) {
    keyboard.PushExtended(static_cast<uint8_t>(action.a));
  } else {
    keyboard.PushAscii(static_cast<uint8_t>(action.a));
  }
}

// The key dispatch over a copy of the main program's key table (key_table.cpp), with the commands of the
// other subsystems recorded rather than run. The commands that end with the whole screen redrawn (or, for
// the area selection, a selection made) close the menu, as the main program's bindings do; the menu, the
// waterfall's restart and row, the gain, the test tone and the quit are the real ones. ProgramKeyTableTest
// below holds the program's own table to the same cases.
class KeyCommandsTest : public ::testing::Test {
 protected:
  KeyCommandsTest()
      : surface(test.machine.Screen(), test.machine.Exit(),
                [this](std::string_view line) { test.machine.WriteLine(line); }),
        analysis(ring),
        layout(surface, analysis),
        pointer(test.machine.MouseServices(), test.machine.Screen(), surface, test.machine.Exit()),
        alerts(test.machine),
        paging(surface, layout, pointer, alerts, [this] { calls.emplace_back("SaveScreen"); }),
        menu(surface, layout, paging),
        keys(test.machine, menu),
        tone(test.machine) {
    keys.Bind(KeyTable());
    analysis.ComputeAnalysisParameters();
    analysis.SetGain(analysis::kStartGain);
    surface.OpenGraphics();
    surface.SetDisplayMode(display::Surface::kMode640x350);
    layout.ResetScreen();
    paging.ResetPaging();
    layout.SetWaterfallViewport();
    surface.SetDrawColour(display::ScreenLayout::kTextColour);
    // The frames so far have drawn the rows above kRow.
    while (paging.CurrentRow() < kRow) paging.FinishRow();
  }

  std::vector<KeyCommands::Binding> KeyTable() {
    using Works = KeyCommands::Works;
    using Key = KeyCommands;
    const auto recorded = [this](const char* name) { return [this, name] { calls.emplace_back(name); }; };
    const auto leaving_menu = [this](const char* name) {
      return [this, name] {
        calls.emplace_back(name);
        menu.MarkClosed();
      };
    };
    return {
        Key::Extended(platform::scan::kAltX, Works::kAlways, [this] { keys.RequestQuit(); }),
        Key::Extended(platform::scan::kF1, Works::kWithoutMenu, [this] { menu.ShowMenu(); }),
        Key::Extended(platform::scan::kF2, Works::kAlways, leaving_menu("SelectArea")),
        Key::Extended(platform::scan::kF3, Works::kWithMenu, leaving_menu("ToggleDisplayMode")),
        Key::Extended(platform::scan::kF4, Works::kWithMenu, leaving_menu("EnterTimeOffset")),
        Key::Extended(platform::scan::kF5, Works::kAlways, [this] { paging.MoveNearPageEnd(); }),
        Key::Extended(platform::scan::kF6, Works::kAlways, recorded("TimeMarkKey")),
        Key::Extended(platform::scan::kF7, Works::kWithoutMenu, leaving_menu("SaveImageCommand")),
        Key::Extended(platform::scan::kF8, Works::kWithMenu, leaving_menu("ViewStoredPictures")),
        Key::Extended(platform::scan::kF9, Works::kWithMenu, [this] { ClearWaterfall(!layout.VuMeterOn()); }),
        Key::Extended(platform::scan::kAltMinus, Works::kAlways, leaving_menu("RunAuxProgram")),
        Key::Extended(platform::scan::kAltEquals, Works::kAlways, [this] { tone.Toggle(); }),
        Key::Character('C', Works::kAlways, [this] { ClearWaterfall(layout.VuMeterOn()); }),
        Key::Character('+', Works::kAlways, [this] { analysis.GainUp(); }),
        Key::Character('-', Works::kAlways, [this] { analysis.GainDown(); }),
        Key::Character(kEsc, Works::kAlways, [this] { menu.CloseMenu(); }),
    };
  }
  // C and F9: the waterfall from its top under a fresh screen, the pointer hidden meanwhile.
  void ClearWaterfall(bool vu_meter_on) {
    paging.RestartWaterfall({.current_row = -1,
                             .hide_pointer_first = true,
                             .show_pointer_after = true,
                             .waterfall_viewport = false,
                             .vu_meter = vu_meter_on});
    menu.MarkClosed();
  }

  void Push(std::string_view name) { PushKey(test.machine.Keys(), name); }
  int Pixel(int page, int x, int y) { return test.machine.Screen().PagePixels(page)[y * kWidth + x]; }
  std::vector<uint8_t> Rows(int page, int y1, int y2) {
    const uint8_t* pixels = test.machine.Screen().PagePixels(page);
    return std::vector<uint8_t>(pixels + y1 * kWidth, pixels + (y2 + 1) * kWidth);
  }
  bool RowIsGreyLine(int y) {
    for (int x = 0; x < kWidth; ++x)
      if (Pixel(0, x, y) != 7) return false;
    return true;
  }

  static constexpr int16_t kRow = 100;
  testing::TestMachine test;
  testing::SilentRing ring;
  display::Surface surface;
  analysis::AnalysisState analysis;
  display::ScreenLayout layout;
  pointer::Pointer pointer;
  display::Alerts alerts;
  display::WaterfallPaging paging;
  UtilitiesMenu menu;
  KeyCommands keys;
  TestTone tone;
  std::vector<std::string> calls;  // the recorded commands, in order
};

// What one key does: the commands it starts, what it changes, and whether the menu loop reads on.
struct KeyCase {
  const char* key;
  bool menu_shown;
  const char* effect;  // commands and changes, in a fixed order, comma-separated
  bool reads_on;       // HandleKeys asks for another key before returning
};

std::ostream& operator<<(std::ostream& out, const KeyCase& key_case) {
  return out << key_case.key << (key_case.menu_shown ? " with menu" : " without menu");
}

class KeyTableTest : public KeyCommandsTest, public ::testing::WithParamInterface<KeyCase> {
 protected:
  // The effects seen so far, compared with the state before the key.
  std::string Effects() {
    std::vector<std::string> effects = calls;
    if (keys.QuitRequested()) effects.emplace_back("quit");
    if (menu.MenuActive() && !menu_before_) effects.emplace_back("menu");
    if (analysis.Gain() > analysis::kStartGain) effects.emplace_back("gain up");
    if (analysis.Gain() < analysis::kStartGain) effects.emplace_back("gain down");
    if (paging.CurrentRow() == display::WaterfallPaging::kNearPageEndRow) effects.emplace_back("row 279");
    if (paging.CurrentRow() == -1) effects.emplace_back("restart");
    if (!layout.VuMeterOn()) effects.emplace_back("vu off");
    if (tone.On()) effects.emplace_back("tone");
    if (RowIsGreyLine(60 + kRow)) effects.emplace_back("grey line");
    std::string joined;
    for (const std::string& effect : effects) joined += (joined.empty() ? "" : ",") + effect;
    return joined;
  }
  bool menu_before_ = false;
};

TEST_P(KeyTableTest, KeyActsByTheTableInEachState) {
  const KeyCase& key_case = GetParam();
  if (key_case.menu_shown) menu.ShowMenu();
  menu_before_ = menu.MenuActive();
  // Hidden to start with, so that a show too many counts as well as a hide too many.
  ASSERT_EQ(pointer.ShowLevel(), -1);
  bool read_on = false;
  std::string effects;
  // A second read in the same call finds the buffer empty: note what the key did, then leave the menu.
  test.host.OnInputStarved([&] {
    if (!read_on) effects = Effects();
    read_on = true;
    test.machine.Keys().PushAscii(27);
  });
  Push(key_case.key);
  keys.HandleKeys();
  if (!read_on) effects = Effects();
  EXPECT_EQ(effects, key_case.effect);
  EXPECT_EQ(read_on, key_case.reads_on);
  EXPECT_FALSE(test.machine.Keys().KeyPressed());
  EXPECT_EQ(pointer.ShowLevel(), -1);
}

// Every key in both menu states.
const KeyCase kKeyCases[] = {{"alt+x", false, "quit", false},
                             {"alt+x", true, "quit", false},
                             {"alt+m", false, "", false},
                             {"alt+m", true, "", true},
                             {"F1", false, "menu", true},
                             {"F1", true, "", true},
                             {"F2", false, "SelectArea", false},
                             {"F2", true, "SelectArea", false},
                             {"F3", false, "", false},
                             {"F3", true, "ToggleDisplayMode", false},
                             {"F4", false, "", false},
                             {"F4", true, "EnterTimeOffset", false},
                             {"F5", false, "row 279", false},
                             {"F5", true, "row 279", true},
                             {"F6", false, "TimeMarkKey", false},
                             {"F6", true, "TimeMarkKey", true},
                             {"F7", false, "SaveImageCommand", false},
                             {"F7", true, "", true},
                             {"F8", false, "", false},
                             {"F8", true, "ViewStoredPictures", false},
                             {"F9", false, "", false},
                             {"F9", true, "restart,vu off", false},
                             {"F10", false, "", false},
                             {"F10", true, "", true},
                             {"alt+minus", false, "RunAuxProgram", false},
                             {"alt+minus", true, "RunAuxProgram", false},
                             {"alt+equals", false, "tone", false},
                             {"alt+equals", true, "tone", true},
                             {"Up", false, "", false},
                             {"Up", true, "", true},
                             {"C", false, "restart", false},
                             {"c", false, "restart", false},
                             {"c", true, "restart", false},
                             {"Enter", false, "", false},
                             {"Enter", true, "", true},
                             {"plus", false, "gain up", false},
                             {"plus", true, "gain up", true},
                             {"minus", false, "gain down", false},
                             {"minus", true, "gain down", true},
                             {"Esc", false, "grey line", false},
                             {"Esc", true, "grey line", false},
                             {"q", false, "", false},
                             {"q", true, "", true}};

INSTANTIATE_TEST_SUITE_P(AllKeys, KeyTableTest, ::testing::ValuesIn(kKeyCases));

// The same keys on the main program's own key table, where what they do shows without the commands of
// the other subsystems: the keys whose effect is such a command are left to the tests of those
// subsystems. A key that works in a state in which it should be discarded shows in what changed.
class ProgramKeyTableTest : public ::testing::TestWithParam<KeyCase> {
 protected:
  ProgramKeyTableTest() {
    test.machine.SoundCard().AttachSource(std::make_unique<platform::ToneAudioSource>(1000.0));
    test.machine.Files().SetCurrentDirectory(current.Path());
    test.machine.Exec().SetProgramDirectory(programs.Path());
    test.machine.Exec().Paths().SetDrivesDirectory(drives.Path());
  }

  // The effects seen so far, compared with the state before the key, as KeyTableTest names them; a
  // display mode switch or a child program run shows too.
  std::string Effects(MainProgram& program) {
    std::vector<std::string> effects;
    if (program.Layout().HiResMode()) effects.emplace_back("ToggleDisplayMode");
    if (program.Children().DosErrorCode() != 0) effects.emplace_back("a child program");
    if (program.Keys().QuitRequested()) effects.emplace_back("quit");
    if (program.Menu().MenuActive() && !menu_before_) effects.emplace_back("menu");
    if (program.Analysis().Gain() > analysis::kStartGain) effects.emplace_back("gain up");
    if (program.Analysis().Gain() < analysis::kStartGain) effects.emplace_back("gain down");
    if (program.Paging().CurrentRow() == display::WaterfallPaging::kNearPageEndRow)
      effects.emplace_back("row 279");
    if (program.Paging().CurrentRow() == -1) effects.emplace_back("restart");
    if (!program.Layout().VuMeterOn()) effects.emplace_back("vu off");
    if (program.Tone().On()) effects.emplace_back("tone");
    if (RowIsGreyLine(display::kWaterfallTop + row_before_)) effects.emplace_back("grey line");
    std::string joined;
    for (const std::string& effect : effects) joined += (joined.empty() ? "" : ",") + effect;
    return joined;
  }
  bool RowIsGreyLine(int y) {
    const uint8_t* row = test.machine.Screen().PagePixels(0) + y * kWidth;
    return std::all_of(row, row + kWidth, [](uint8_t colour) { return colour == 7; });
  }

  testing::ScratchDirectory current;
  testing::ScratchDirectory programs;
  testing::ScratchDirectory drives;
  testing::TestMachine test;
  testing::ScriptedFrames frames;
  bool menu_before_ = false;
  int16_t row_before_ = 0;
};

TEST_P(ProgramKeyTableTest, KeyActsByTheProgramsTableInEachState) {
  const KeyCase& key_case = GetParam();
  MainProgram program(test.machine, &frames);
  frames.quit_after_frames = 3;
  bool keys_handled = false;
  bool read_on = false;
  int key_waits = 0;
  std::string effects;
  // A second read in the same call finds the buffer empty: note what the key did, then leave the menu
  // with Esc. Should a command of its own be waiting for keys, Enter after it ends any entry.
  test.host.OnInputStarved([&] {
    if (!read_on) effects = Effects(program);
    read_on = true;
    test.machine.Keys().PushAscii(key_waits++ % 2 == 0 ? kEsc : uint8_t{13});
  });
  // The key at the end of frame 1, as the frame cycle would handle it.
  frames.at_end = [&](int frame, const FrameReport&) {
    if (frame != 1) return;
    if (key_case.menu_shown) program.Menu().ShowMenu();
    menu_before_ = program.Menu().MenuActive();
    row_before_ = program.Paging().CurrentRow();
    const int16_t pointer_level = program.Pointer().ShowLevel();
    PushKey(test.machine.Keys(), key_case.key);
    program.Keys().HandleKeys();
    keys_handled = true;
    if (!read_on) effects = Effects(program);
    EXPECT_EQ(effects, key_case.effect);
    EXPECT_EQ(read_on, key_case.reads_on);
    // The key asked for after it was read by the menu, not by a command of its own.
    if (read_on) {
      EXPECT_EQ(program.Keys().LastKey(), kEsc);
    }
    EXPECT_FALSE(test.machine.Keys().KeyPressed());
    EXPECT_EQ(program.Pointer().ShowLevel(), pointer_level);
    frames.EndAfterThisFrame();
  };
  EXPECT_EQ(testing::RunToEnd(program), 0);
  EXPECT_TRUE(keys_handled);
}

std::vector<KeyCase> CasesWithoutOtherSubsystems() {
  std::vector<KeyCase> cases;
  for (const KeyCase& key_case : kKeyCases) {
    const std::string effect = key_case.effect;
    const bool other_subsystem =
        std::any_of(std::begin(kRecordedCommands), std::end(kRecordedCommands),
                    [&effect](const char* name) { return effect.find(name) != std::string::npos; });
    if (!other_subsystem) cases.push_back(key_case);
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(KeysWithoutOtherSubsystems, ProgramKeyTableTest,
                         ::testing::ValuesIn(CasesWithoutOtherSubsystems()));

// The menu as drawn from the coordinates, texts and colours it is made of, on the other page.
void DrawExpectedMenu(display::Surface& surface, bool hi_res) {
  surface.SetDrawPage(1);
  surface.ClearScreen();
  surface.SetDrawingWindow(0, 0, 639, 59, true);
  surface.SetDrawColour(14);
  surface.WriteTextAt(0, 0,
                      std::string("[F8] View Stored Picture (GIF) File            [F3] HiRes (640x400) ") +
                          (hi_res ? "ON" : "OFF"));
  surface.WriteTextAt(0, 10, "[F6] Change Color Ranges (N/A)                 [F9] VU meter (toggle)");
  surface.WriteTextAt(0, 20, "[F10] Save Sound for Selected Area (N/A)       [F4] Convert Local Time to GMT");
  surface.SetDrawColour(7);
  surface.WriteTextAt(218, 40, "<ESC> to return to Main Program");
  surface.SetDrawPage(0);
}

TEST_F(KeyCommandsTest, MenuFillsTheTopAreaWithItsTextsAndTheThreeColourRule) {
  for (bool hi_res : {false, true}) {
    layout.SetHiResMode(hi_res);
    menu.ShowMenu();
    EXPECT_TRUE(menu.MenuActive());
    // The colour between drawing steps is yellow again.
    EXPECT_EQ(surface.DrawColour(), 14);
    DrawExpectedMenu(surface, hi_res);
    // Texts above the rule are exactly the expected ones: everything else in the top area is cleared.
    EXPECT_EQ(Rows(0, 0, 54), Rows(1, 0, 54)) << (hi_res ? "ON" : "OFF");
    // The rule: cyan outline (0,55)-(639,59), red (1,56)-(638,58), a green line at row 57 from 2 to 637.
    for (int x = 0; x < kWidth; ++x) {
      EXPECT_EQ(Pixel(0, x, 55), 3);
      EXPECT_EQ(Pixel(0, x, 59), 3);
      const int expected_56 = (x == 0 || x == 639) ? 3 : 4;
      EXPECT_EQ(Pixel(0, x, 56), expected_56);
      EXPECT_EQ(Pixel(0, x, 58), expected_56);
      const int expected_57 = (x == 0 || x == 639) ? 3 : (x == 1 || x == 638) ? 4 : 2;
      EXPECT_EQ(Pixel(0, x, 57), expected_57) << x;
    }
    // The waterfall is left alone.
    EXPECT_EQ(Rows(0, 60, 349), std::vector<uint8_t>(290 * kWidth, 0));
  }
}

TEST_F(KeyCommandsTest, EscWithOrWithoutTheMenuRedrawsTheTopAreaAndMarksTheRow) {
  const std::vector<uint8_t> normal_top_area = Rows(0, 0, 59);
  for (bool menu_shown : {true, false}) {
    if (menu_shown) menu.ShowMenu();
    Push("Esc");
    keys.HandleKeys();
    EXPECT_FALSE(menu.MenuActive());
    EXPECT_EQ(Rows(0, 0, 59), normal_top_area);
    EXPECT_TRUE(RowIsGreyLine(60 + kRow));
    EXPECT_EQ(Rows(0, 61 + kRow, 349), std::vector<uint8_t>((349 - 60 - kRow) * kWidth, 0));
    EXPECT_EQ(surface.DrawColour(), 14);
  }
}

TEST_F(KeyCommandsTest, ClearAndTheVuSwitchRestartTheWaterfallOnPage0) {
  // A waterfall half way through a page change on page 1: three page changes and five bands on.
  while (paging.FlipCount() < 3) paging.FinishRow();
  for (int band = 0; band < 5; ++band) paging.FinishRow();
  ASSERT_EQ(paging.DrawPage(), 1);
  ASSERT_EQ(paging.CopyPage(), 0);
  ASSERT_FALSE(paging.ShowingPage0());
  ASSERT_EQ(paging.FlipCount(), 3);
  ASSERT_EQ(paging.BandTop(), 150);
  ASSERT_EQ(test.machine.Screen().VisiblePage(), 1);
  surface.SetDrawingWindow(0, 60, 639, 349, true);
  surface.FillBox(0, 0, 639, 289);
  for (const char* key : {"C", "F9", "F9"}) {
    if (std::string(key) == "F9") menu.ShowMenu();
    Push(key);
    keys.HandleKeys();
    EXPECT_EQ(paging.CurrentRow(), -1) << key;
    EXPECT_FALSE(menu.MenuActive()) << key;
    EXPECT_EQ(paging.DrawPage(), 0) << key;
    EXPECT_EQ(paging.FlipCount(), 0) << key;
    EXPECT_EQ(paging.BandTop(), 10) << key;
    EXPECT_EQ(test.machine.Screen().VisiblePage(), 0) << key;
    for (int page : {0, 1}) EXPECT_EQ(Rows(page, 60, 349), std::vector<uint8_t>(290 * kWidth, 0)) << key;
  }
  EXPECT_TRUE(layout.VuMeterOn());
}

TEST_F(KeyCommandsTest, VuSwitchDrawsTheTopAreaWithAndWithoutTheMeterFrame) {
  menu.ShowMenu();
  Push("F9");
  keys.HandleKeys();
  EXPECT_FALSE(layout.VuMeterOn());
  for (int page : {0, 1})
    for (int y = 0; y <= 28; ++y)
      for (int x = 0; x <= 105; ++x) ASSERT_EQ(Pixel(page, x, y), 0) << page << " " << x << "," << y;
  menu.ShowMenu();
  Push("F9");
  keys.HandleKeys();
  EXPECT_TRUE(layout.VuMeterOn());
  EXPECT_EQ(Pixel(0, 0, 0), 15);  // the frame's top-left corner
  EXPECT_EQ(Pixel(1, 0, 0), 15);
}

TEST_F(KeyCommandsTest, KeysInTheMenuAreHandledUntilOneLeavesIt) {
  menu.ShowMenu();
  for (const char* key : {"plus", "plus", "F5", "alt+m", "F1", "F7", "F3"}) Push(key);
  Push("q");  // stays in the buffer: F3 left the menu
  keys.HandleKeys();
  EXPECT_EQ(analysis.Gain(), analysis::kStartGain + 30);
  EXPECT_EQ(paging.CurrentRow(), display::WaterfallPaging::kNearPageEndRow);
  EXPECT_EQ(calls, (std::vector<std::string>{"ToggleDisplayMode"}));
  EXPECT_TRUE(test.machine.Keys().KeyPressed());
}

TEST_F(KeyCommandsTest, F5InHiResGoesToRow415AndLeavesTheBandsAlone) {
  // Two bands into a sequence, then the mode is 640x480.
  paging.MoveNearPageEnd();
  for (int frame = 0; frame < 3; ++frame) paging.FinishRow();
  ASSERT_EQ(paging.BandTop(), 66);
  layout.SetHiResMode(true);
  Push("F5");
  keys.HandleKeys();
  EXPECT_EQ(paging.CurrentRow(), display::WaterfallPaging::kNearHiResPageEndRow);
  EXPECT_EQ(paging.BandTop(), 66);
}

}  // namespace
}  // namespace talven::core
