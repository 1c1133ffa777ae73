/*
 * Runs the whole viewer against files held in memory and checks the screens it draws, the names it
 * opens, its exit code and the virtual time it takes. A test adds the list file and queues its
 * keys before calling Run, since the keys are delivered from inside that call. Each time the
 * machine runs out of input, a callback stores the current screen and hands over one key, so a run
 * that should return needs an Esc as its last queued key. The rules for list rows are also tested
 * directly, without a machine.
 */
#include "viewer/viewer_program.h"

#include <gtest/gtest.h>

#include <deque>

#include "support/gif_files.h"
#include "support/memory_files.h"
#include "support/test_machine.h"
#include "viewer/list_rows.h"

namespace talven::viewer {
namespace {

using testing::MemoryFiles;
using testing::ProgramEnded;
using testing::TestMachine;

// This is the code of '\r', so a "\r" at the end of typed text presses Enter.
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kBackspace = 8;

// The viewer on a headless machine: keys are typed one at a time whenever it waits for one, and the
// screen is kept each time it starts to wait.
struct ViewerRig {
  ViewerRig() {
    machine.host.OnInputStarved([this] {
      const uint8_t* pixels = machine.machine.Screen().PagePixels(0);
      // A page has one byte per pixel and 640 per line, so the size of a stored screen tells its
      // mode: 224,000 bytes for 350 lines, 307,200 for 480.
      screens.emplace_back(pixels, pixels + static_cast<size_t>(machine.machine.Screen().Height()) * 640);
      // Throwing ends a run that asks for more keys than were queued, which would otherwise have
      // nothing to wait for.
      if (keys.empty()) throw std::runtime_error("the viewer waits for a key no test typed");
      const int key = keys.front();
      keys.pop_front();
      // Values from 256 up stand for extended keys, with the scan code in the low byte; smaller
      // ones are plain characters.
      if (key >= 256) {
        machine.machine.Keys().PushExtended(static_cast<uint8_t>(key - 256));
      } else {
        machine.machine.Keys().PushAscii(static_cast<uint8_t>(key));
      }
    });
  }
  void Type(std::string_view text) {
    // Without the cast, a character above 127 would turn negative where char is signed.
    for (const char c : text) keys.push_back(static_cast<uint8_t>(c));
  }
  int Run() { return program.Run(); }
  // Names the viewer tried to open, the list file left out.
  std::vector<std::string> PicturesOpened() const {
    std::vector<std::string> names;
    for (const std::string& name : files.opened_names)
      if (name != ViewerProgram::kListFileName) names.push_back(name);
    return names;
  }

  TestMachine machine;
  MemoryFiles files;
  // Members are initialised in the order they are declared, so the machine and the files must stay
  // above the program that is built from them.
  ViewerProgram program{machine.machine, files};
  std::deque<int> keys;
  std::vector<std::vector<uint8_t>> screens;
};

// A listing as the command interpreter writes it for "DIR *.GIF/W".
constexpr std::string_view kWideListing =
    "\r\n"
    " Volume in drive C has no label\r\n"
    " Volume Serial Number is 1A2B-3C4D\r\n"
    " Directory of C:\\TALVEN\r\n"
    "\r\n"
    "A.GIF           WATER1.GIF      NOISE.GIF       MORNING.GIF     B12.GIF\r\n"
    "LAST.GIF\tTAB.GIF\r\n"
    "\r\n"
    "        7 file(s)        123,456 bytes\r\n"
    "                     1,234,567 bytes free\r\n"
    "\x1a";

TEST(ViewerProgramTest, ListShowsTheFileRowsWithoutExtensionsAndThePrompt) {
  ViewerRig rig;
  // The other tests add this file as "TLV.PIC"; the viewer has to find it under either spelling.
  rig.files.Add("tlv.PIC", kWideListing);
  rig.keys.push_back(kEsc);
  EXPECT_EQ(rig.Run(), 0);

  // The expected screen is drawn through Surface on a second machine, so the comparison covers
  // text, position, colour and mode down to the pixel.
  TestMachine reference;
  display::Surface surface(reference.machine.Screen(), reference.exit, [](std::string_view) {});
  surface.OpenGraphics();
  surface.SetDisplayMode(display::Surface::kMode640x350);
  // Each ".GIF" turns into six blanks and the listing's own padding stays: "A.GIF" with 11 blanks
  // after it becomes "A" with 17. Lines that start with a blank, such as the volume and byte
  // counts, give no row.
  surface.WriteTextAt(15, 0,
                      "A                 WATER1            NOISE             MORNING           B12      ");
  // The tab between the two names takes up one blank, which with the six for ".GIF" makes seven
  // after "LAST".
  surface.WriteTextAt(15, 10, "LAST       TAB      ");
  surface.WriteTextAt(0, 170, "Enter file name to view:");
  surface.WriteTextAt(4, 190, "( < ESC > to exit... )");
  surface.SetDrawColour(7);
  surface.WriteTextAt(4, 210, "( stroke any key if process appears hung!");
  const uint8_t* expected = reference.machine.Screen().PagePixels(0);
  ASSERT_EQ(rig.screens.size(), 1u);
  EXPECT_EQ(rig.screens[0], std::vector<uint8_t>(expected, expected + 640 * 350));
}

TEST(ViewerProgramTest, ListRowsFollowTheirRules) {
  struct Case {
    std::vector<std::string> lines;
    // No value means the line is skipped, while an empty string is a row that shows nothing.
    std::vector<std::optional<std::string>> rows;
  };
  // The rejected " x" also ends the run of file rows, so the empty line after it is skipped. Lines
  // starting with a small letter, a digit or a bracket give no row, yet "No files found" passes
  // because of its capital N. Only ".GIF" in capitals is blanked, and a row is cut at 255
  // characters.
  const std::vector<Case> cases = {
      // Before any non-empty line an empty one is no file row; after a file row it is a blank row.
      {{"", "A.GIF", "", "", " x", "", "B"},
       {std::nullopt, "A      ", "", "", std::nullopt, std::nullopt, "B"}},
      {{"a.gif", "[.]", "1.GIF"}, {std::nullopt, std::nullopt, std::nullopt}},
      {{"X.GIF.GIF", "Y.gif"}, {"X            ", "Y.gif"}},
      {{"No files found"}, {"No files found"}},
      {{std::string(300, 'Z')}, {std::string(255, 'Z')}},
  };
  for (const Case& test : cases) {
    // Rows depend on the lines before them, so each case needs a fresh object.
    ListRows rows;
    for (size_t i = 0; i < test.lines.size(); ++i)
      EXPECT_EQ(rows.Row(test.lines[i]), test.rows[i]) << test.lines[i];
  }
}

TEST(ViewerProgramTest, TypedNamesBecomeFileNames) {
  struct Case {
    std::vector<int> keys;
    std::string opened;
  };
  auto text = [](std::string_view s) { return std::vector<int>(s.begin(), s.end()); };
  auto with = [](std::vector<int> keys, std::initializer_list<int> more) {
    keys.insert(keys.end(), more);
    return keys;
  };
  // Names are put in capitals, get ".GIF" added and are then cut to 13 characters: ten letters
  // leave room for ".GI" only, and 13 or more for none of it. Backspace on an empty name does
  // nothing. F1 enters two characters, a zero and ';', which is why that expected string gives its
  // length of 7 explicitly.
  const std::vector<Case> cases = {
      {text("water1\r"), "WATER1.GIF"},
      {text("\r"), ".GIF"},
      {text("a.gif\r"), "A.GIF.GIF"},
      {text("abcdefghi\r"), "ABCDEFGHI.GIF"},
      {text("abcdefghij\r"), "ABCDEFGHIJ.GI"},
      {text("abcdefghijklmnop\r"), "ABCDEFGHIJKLM"},
      {with(text("abx"), {kBackspace, 'c', kEnter}), "ABC.GIF"},
      {with(text("a"), {kBackspace, kBackspace, 'b', kEnter}), "B.GIF"},
      {with(text("a"), {256 + platform::scan::kF1, kEnter}), std::string("A\0;.GIF", 7)},
  };
  for (const Case& test : cases) {
    ViewerRig rig;
    rig.files.Add("TLV.PIC", "A.GIF\r\n");
    rig.keys.assign(test.keys.begin(), test.keys.end());
    rig.keys.push_back(kEsc);  // after the error screen, at the list again
    EXPECT_EQ(rig.Run(), 0);
    EXPECT_EQ(rig.PicturesOpened(), std::vector<std::string>{test.opened});
  }
}

TEST(ViewerProgramTest, MissingPictureShowsTheErrorForTenSecondsThenTheList) {
  ViewerRig rig;
  rig.files.Add("TLV.PIC", "A.GIF\r\n");
  rig.Type("nothere\r");
  rig.keys.push_back(kEsc);
  EXPECT_EQ(rig.Run(), 0);
  // Opened at the start, then read again from its first line for each of the two lists.
  EXPECT_EQ(rig.files.open_count, 3);
  // 10 s of error message and 5 s of the abort message.
  EXPECT_GE(rig.machine.host.VirtualTime().NowMicros(), 15'000'000);
  // The clock is virtual, so the test doesn't really wait; the spare second leaves room for time
  // passing outside the two messages.
  EXPECT_LT(rig.machine.host.VirtualTime().NowMicros(), 16'000'000);
}

TEST(ViewerProgramTest, PictureShownThenListAgainInItsMode) {
  ViewerRig rig;
  rig.files.Add("TLV.PIC", "TALL.GIF\r\n");
  rig.files.Add("TALL.GIF", testing::EncodeWithGiflib(testing::OneColourPicture(640, 480, 9), {}));
  std::vector<uint8_t> picture;
  // The hook runs at every close, but copies the screen only once: closes before the switch to 480
  // lines fail the height check, and later ones find the copy already filled.
  rig.files.on_close = [&rig, &picture] {
    if (!picture.empty() || rig.machine.machine.Screen().Height() != 480) return;
    const uint8_t* pixels = rig.machine.machine.Screen().PagePixels(0);
    picture.assign(pixels, pixels + 640 * 480);
    // This key goes straight to the keyboard instead of the queue, so leaving the picture adds no
    // entry to the stored screens counted below.
    rig.machine.machine.Keys().PushAscii(' ');
  };
  rig.Type("tall\r");
  rig.keys.push_back(kEsc);
  EXPECT_EQ(rig.Run(), 0);
  ASSERT_EQ(picture.size(), 640u * 480);
  EXPECT_EQ(std::count(picture.begin(), picture.end(), 9), 640 * 480);
  // The second list is drawn in the 640x480 mode the picture chose.
  ASSERT_EQ(rig.screens.size(), 6u);  // five letters and Enter, then Esc
  EXPECT_EQ(rig.screens.back().size(), 640u * 480);
}

TEST(ViewerProgramTest, MissingListFileEndsWithCodeTwoNamingIt) {
  ViewerRig rig;
  try {
    // Without a list the run must end by throwing ProgramEnded; an ordinary return reaches FAIL.
    rig.Run();
    FAIL() << "the viewer ran without its list";
  } catch (const ProgramEnded& ended) {
    EXPECT_EQ(ended.exit_code, 2);
  }
  EXPECT_NE(rig.machine.output.str().find("TLV.PIC"), std::string::npos) << rig.machine.output.str();
}

TEST(ViewerProgramTest, EscWithAPartlyTypedNameEndsAfterTheAbortMessage) {
  ViewerRig rig;
  rig.files.Add("TLV.PIC", "A.GIF\r\n");
  rig.Type("abc");
  rig.keys.push_back(kEsc);
  EXPECT_EQ(rig.Run(), 0);
  EXPECT_TRUE(rig.PicturesOpened().empty());
  // The division drops the fraction, so anything from 5 s to just under 6 s passes.
  EXPECT_EQ(rig.machine.host.VirtualTime().NowMicros() / 1'000'000, 5);
}

}  // namespace
}  // namespace talven::viewer
