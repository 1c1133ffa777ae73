#include "core/key_commands.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "host/headless/input_script.h"
#include "support/silent_ring.h"
#include "support/test_machine.h"

namespace talven::core {
namespace {

constexpr int kWidth = platform::Video::kGraphicsWidth;

// Records which commands of other subsystems the keys start. The commands that end with the whole
// screen redrawn (or, for the area selection, just the menu state) clear MenuActive, as their owners do.
class RecordingServices final : public KeyServices {
 public:
  explicit RecordingServices(ProgramState& state) : state_(state) {}

  void SelectArea() override { LeavingMenu("SelectArea"); }
  void ToggleDisplayMode() override { LeavingMenu("ToggleDisplayMode"); }
  void EnterTimeOffset() override { LeavingMenu("EnterTimeOffset"); }
  void TimeMarkKey() override { calls.emplace_back("TimeMarkKey"); }
  void SaveImageCommand() override { LeavingMenu("SaveImageCommand"); }
  void ViewStoredPictures() override { LeavingMenu("ViewStoredPictures"); }
  void RunAuxProgram() override { LeavingMenu("RunAuxProgram"); }
  void SaveScreen() override { calls.emplace_back("SaveScreen"); }
  void HidePointer() override { ++pointer_nesting; }
  void ShowPointer() override { --pointer_nesting; }
  void SetPointerPage(int16_t) override {}
  void Beep() override {}
  void LongBeep() override {}

  std::vector<std::string> calls;
  int pointer_nesting = 0;

 private:
  void LeavingMenu(const char* name) {
    calls.emplace_back(name);
    state_.MenuActive = false;
  }
  ProgramState& state_;
};

class KeyCommandsTest : public ::testing::Test {
 protected:
  KeyCommandsTest()
      : surface(test.machine.Screen(), test.machine.Exit(),
                [this](std::string_view line) { test.machine.WriteLine(line); }),
        analysis(ring),
        layout(surface, state, analysis),
        services(state),
        paging(surface, layout, state, services, test.machine),
        keys(test.machine, state, analysis, surface, layout, paging, services) {
    analysis.ComputeAnalysisParameters();
    analysis.SetGain(analysis::kStartGain);
    surface.OpenGraphics();
    surface.SetDisplayMode(display::Surface::kMode640x350);
    layout.ResetScreen();
    paging.InitLayout();
    paging.ResetPaging();
    layout.SetWaterfallViewport();
    surface.SetDrawColour(display::ScreenLayout::kTextColour);
    state.CurrentRow = kRow;
  }

  // Puts a key of the input script's names into the keyboard buffer.
  void Push(std::string_view name) {
    host::InputScript::Action action{};
    ASSERT_TRUE(host::ParseKeyName(name, action)) << name;
    if (action.kind == host::InputScript::Action::Kind::kExtended) {
      test.machine.Keys().PushExtended(static_cast<uint8_t>(action.a));
    } else {
      test.machine.Keys().PushAscii(static_cast<uint8_t>(action.a));
    }
  }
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
  ProgramState state;
  display::Surface surface;
  analysis::AnalysisState analysis;
  display::ScreenLayout layout;
  RecordingServices services;
  display::WaterfallPaging paging;
  KeyCommands keys;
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
    std::vector<std::string> effects = services.calls;
    if (state.QuitRequested) effects.emplace_back("quit");
    if (state.MenuActive && !menu_before_) effects.emplace_back("menu");
    if (analysis.Gain() > analysis::kStartGain) effects.emplace_back("gain up");
    if (analysis.Gain() < analysis::kStartGain) effects.emplace_back("gain down");
    if (state.CurrentRow == KeyCommands::kNearPageEndRow) effects.emplace_back("row 279");
    if (state.CurrentRow == -1) effects.emplace_back("restart");
    if (!state.VuMeterOn) effects.emplace_back("vu off");
    if (keys.ToneOn) effects.emplace_back("tone");
    if (RowIsGreyLine(60 + kRow)) effects.emplace_back("grey line");
    std::string joined;
    for (const std::string& effect : effects) joined += (joined.empty() ? "" : ",") + effect;
    return joined;
  }
  bool menu_before_ = false;
};

TEST_P(KeyTableTest, KeyActsByTheTableInEachState) {
  const KeyCase& key_case = GetParam();
  if (key_case.menu_shown) keys.ShowMenu();
  menu_before_ = state.MenuActive;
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
  EXPECT_EQ(services.pointer_nesting, 0);
}

INSTANTIATE_TEST_SUITE_P(
    AllKeys, KeyTableTest,
    ::testing::Values(KeyCase{"alt+x", false, "quit", false}, KeyCase{"alt+x", true, "quit", false},
                      KeyCase{"alt+m", false, "", false}, KeyCase{"alt+m", true, "", true},
                      KeyCase{"F1", false, "menu", true}, KeyCase{"F1", true, "", true},
                      KeyCase{"F2", false, "SelectArea", false}, KeyCase{"F2", true, "SelectArea", false},
                      KeyCase{"F3", false, "", false}, KeyCase{"F3", true, "ToggleDisplayMode", false},
                      KeyCase{"F4", false, "", false}, KeyCase{"F4", true, "EnterTimeOffset", false},
                      KeyCase{"F5", false, "row 279", false}, KeyCase{"F5", true, "row 279", true},
                      KeyCase{"F6", false, "TimeMarkKey", false}, KeyCase{"F6", true, "TimeMarkKey", true},
                      KeyCase{"F7", false, "SaveImageCommand", false}, KeyCase{"F7", true, "", true},
                      KeyCase{"F8", false, "", false}, KeyCase{"F8", true, "ViewStoredPictures", false},
                      KeyCase{"F9", false, "", false}, KeyCase{"F9", true, "restart,vu off", false},
                      KeyCase{"F10", false, "", false}, KeyCase{"F10", true, "", true},
                      KeyCase{"alt+minus", false, "RunAuxProgram", false},
                      KeyCase{"alt+minus", true, "RunAuxProgram", false},
                      KeyCase{"alt+equals", false, "tone", false}, KeyCase{"alt+equals", true, "tone", true},
                      KeyCase{"Up", false, "", false}, KeyCase{"Up", true, "", true},  //
                      KeyCase{"C", false, "restart", false}, KeyCase{"c", false, "restart", false},
                      KeyCase{"c", true, "restart", false},  //
                      KeyCase{"Enter", false, "", false}, KeyCase{"Enter", true, "", true},
                      KeyCase{"plus", false, "gain up", false}, KeyCase{"plus", true, "gain up", true},
                      KeyCase{"minus", false, "gain down", false}, KeyCase{"minus", true, "gain down", true},
                      KeyCase{"Esc", false, "grey line", false}, KeyCase{"Esc", true, "grey line", false},
                      KeyCase{"q", false, "", false}, KeyCase{"q", true, "", true}));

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
    state.HiResMode = hi_res;
    keys.ShowMenu();
    EXPECT_TRUE(state.MenuActive);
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
    if (menu_shown) keys.ShowMenu();
    Push("Esc");
    keys.HandleKeys();
    EXPECT_FALSE(state.MenuActive);
    EXPECT_EQ(Rows(0, 0, 59), normal_top_area);
    EXPECT_TRUE(RowIsGreyLine(60 + kRow));
    EXPECT_EQ(Rows(0, 61 + kRow, 349), std::vector<uint8_t>((349 - 60 - kRow) * kWidth, 0));
    EXPECT_EQ(surface.DrawColour(), 14);
  }
}

TEST_F(KeyCommandsTest, ClearAndTheVuSwitchRestartTheWaterfallOnPage0) {
  // A waterfall half way through a page change on page 1.
  paging.DrawPage = 1;
  paging.CopyPage = 0;
  paging.ShowingPage0 = false;
  paging.FlipCount = 3;
  paging.BandTop = 150;
  surface.SetShowPage(1);
  surface.SetDrawPage(1);
  surface.SetDrawingWindow(0, 60, 639, 349, true);
  surface.FillBox(0, 0, 639, 289);
  for (const char* key : {"C", "F9", "F9"}) {
    if (std::string(key) == "F9") keys.ShowMenu();
    Push(key);
    keys.HandleKeys();
    EXPECT_EQ(state.CurrentRow, -1) << key;
    EXPECT_FALSE(state.MenuActive) << key;
    EXPECT_EQ(paging.DrawPage, 0) << key;
    EXPECT_EQ(paging.FlipCount, 0) << key;
    EXPECT_EQ(paging.BandTop, 10) << key;
    EXPECT_EQ(test.machine.Screen().VisiblePage(), 0) << key;
    for (int page : {0, 1}) EXPECT_EQ(Rows(page, 60, 349), std::vector<uint8_t>(290 * kWidth, 0)) << key;
  }
  EXPECT_TRUE(state.VuMeterOn);
}

TEST_F(KeyCommandsTest, VuSwitchDrawsTheTopAreaWithAndWithoutTheMeterFrame) {
  keys.ShowMenu();
  Push("F9");
  keys.HandleKeys();
  EXPECT_FALSE(state.VuMeterOn);
  for (int page : {0, 1})
    for (int y = 0; y <= 28; ++y)
      for (int x = 0; x <= 105; ++x) ASSERT_EQ(Pixel(page, x, y), 0) << page << " " << x << "," << y;
  keys.ShowMenu();
  Push("F9");
  keys.HandleKeys();
  EXPECT_TRUE(state.VuMeterOn);
  EXPECT_EQ(Pixel(0, 0, 0), 15);  // the frame's top-left corner
  EXPECT_EQ(Pixel(1, 0, 0), 15);
}

TEST_F(KeyCommandsTest, KeysInTheMenuAreHandledUntilOneLeavesIt) {
  keys.ShowMenu();
  for (const char* key : {"plus", "plus", "F5", "alt+m", "F1", "F7", "F3"}) Push(key);
  Push("q");  // stays in the buffer: F3 left the menu
  keys.HandleKeys();
  EXPECT_EQ(analysis.Gain(), analysis::kStartGain + 30);
  EXPECT_EQ(state.CurrentRow, KeyCommands::kNearPageEndRow);
  EXPECT_EQ(services.calls, (std::vector<std::string>{"ToggleDisplayMode"}));
  EXPECT_TRUE(test.machine.Keys().KeyPressed());
}

TEST_F(KeyCommandsTest, F5InHiResGoesToRow415AndLeavesTheBandsAlone) {
  state.HiResMode = true;
  paging.BandTop = 66;
  Push("F5");
  keys.HandleKeys();
  EXPECT_EQ(state.CurrentRow, KeyCommands::kNearHiResPageEndRow);
  EXPECT_EQ(paging.BandTop, 66);
}

}  // namespace
}  // namespace talven::core
