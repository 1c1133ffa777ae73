/*
 * Checks that pictures named by path, in whatever directory, appear to the viewer as one flat list
 * of upper-case file names and open under those names alone. NamedPictures writes the picture
 * files to a scratch directory and NamedPictureFiles serves them. The first test runs the whole
 * viewer over it, typing a key at each wait and keeping a copy of the screen. The others call
 * Open, Read and Check directly.
 */
#include "app/named_picture_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "support/gif_files.h"
#include "support/scratch_directory.h"
#include "support/test_machine.h"
#include "viewer/viewer_program.h"

namespace talven::app {
namespace {

using testing::ScratchDirectory;
using testing::TestMachine;

std::string GifText(const testing::IndexedPicture& picture) {
  const std::vector<uint8_t> bytes = testing::EncodeWithGiflib(picture, {});
  return {bytes.begin(), bytes.end()};
}

// Pictures in two directories, one of them named in lower case.
struct NamedPictures {
  // The directory must exist before SHOT2.GIF is written into it. The two pictures differ in
  // colour, 9 and 12, so a screen shows which one was opened.
  NamedPictures() {
    std::filesystem::create_directories(scratch.Path() / "old");
    scratch.WriteFile("shot1.gif", GifText(testing::OneColourPicture(640, 300, 9)));
    scratch.WriteFile("old/SHOT2.GIF", GifText(testing::OneColourPicture(640, 300, 12)));
  }
  std::string Path(const std::string& name) const { return (scratch.Path() / name).string(); }
  ScratchDirectory scratch;
};

// The files, and a look at the screen each time a picture is closed: the decoder then waits for a key.
class WatchedFiles final : public viewer::ViewerFiles {
 public:
  WatchedFiles(viewer::ViewerFiles& files, std::function<void()> on_picture_closed)
      : files_(files), on_picture_closed_(std::move(on_picture_closed)) {}
  int Open(std::string_view name, bool read_write) override {
    const int handle = files_.Open(name, read_write);
    // A file other than the list is taken to be the picture, and its handle is kept so that Close
    // can recognise it.
    if (name != viewer::ViewerProgram::kListFileName) picture_ = handle;
    return handle;
  }
  long Read(int handle, std::span<uint8_t> buffer) override { return files_.Read(handle, buffer); }
  void Close(int handle) override {
    // The file is closed before the callback runs, so the callback sees the screen with the
    // picture already read.
    files_.Close(handle);
    if (handle == picture_) on_picture_closed_();
  }
  size_t LargestFreeBlock() override { return files_.LargestFreeBlock(); }

 private:
  viewer::ViewerFiles& files_;
  std::function<void()> on_picture_closed_;
  // Real handles are 0 or more, so -1 matches none until a picture is opened.
  int picture_ = -1;
};

TEST(NamedPictureFilesTest, ViewerListsTheNamesGivenAndShowsTheOneTyped) {
  NamedPictures pictures;
  TestMachine machine;
  NamedPictureFiles named({pictures.Path("shot1.gif"), pictures.Path("old/SHOT2.GIF")},
                          machine.machine.Files());
  const auto screen = [&machine] {
    const uint8_t* pixels = machine.machine.Screen().PagePixels(0);
    return std::vector<uint8_t>(pixels, pixels + 640 * 350);
  };
  std::vector<uint8_t> picture;
  // The space answers the wait that follows the picture. As it is queued ahead of that wait, the
  // starved-input handler below does not run for it and no extra screen is recorded.
  WatchedFiles files(named, [&] {
    picture = screen();
    machine.machine.Keys().PushAscii(' ');
  });
  viewer::ViewerProgram program(machine.machine, files);
  // One key each time the viewer waits for one; the screen as it waits.
  std::string keys = "shot2\r\x1b";
  std::vector<std::vector<uint8_t>> screens;
  // The screen is copied before the key is pushed, so screens[0] is the list as it stands before
  // any typing.
  machine.host.OnInputStarved([&] {
    screens.push_back(screen());
    // Without the throw, a viewer that asked for one key too many would wait for ever and hang the
    // test.
    if (keys.empty()) throw std::runtime_error("the viewer waits for a key no test typed");
    machine.machine.Keys().PushAscii(static_cast<uint8_t>(keys.front()));
    keys.erase(0, 1);
  });
  EXPECT_EQ(program.Run(), 0);
  ASSERT_EQ(screens.size(), 7u);  // five letters and Enter; after the picture, Esc

  // The expected list screen is drawn on a second machine with the same text routines and compared
  // pixel for pixel, so wording, position and colour must all match.
  TestMachine reference;
  display::Surface surface(reference.machine.Screen(), reference.exit, [](std::string_view) {});
  surface.OpenGraphics();
  surface.SetDisplayMode(display::Surface::kMode640x350);
  surface.WriteTextAt(15, 0, "SHOT1      ");
  surface.WriteTextAt(15, 10, "SHOT2      ");
  surface.WriteTextAt(0, 170, "Enter file name to view:");
  surface.WriteTextAt(4, 190, "( < ESC > to exit... )");
  surface.SetDrawColour(7);
  surface.WriteTextAt(4, 210, "( stroke any key if process appears hung!");
  const uint8_t* list = reference.machine.Screen().PagePixels(0);
  EXPECT_EQ(screens[0], std::vector<uint8_t>(list, list + 640 * 350));
  // The picture from the other directory.
  ASSERT_EQ(picture.size(), 640u * 350);
  // All 640 x 300 pixels of the picture must have colour 12, which only SHOT2.GIF has; SHOT1.GIF
  // would give 9.
  EXPECT_EQ(std::count(picture.begin(), picture.begin() + 640 * 300, 12), 640 * 300);
}

TEST(NamedPictureFilesTest, OpensOnlyTheListAndTheNamedPictures) {
  NamedPictures pictures;
  TestMachine machine;
  // Leaves shot1.gif readable but not writable, for the two SHOT1.GIF cases below: opening it for
  // writing gives -5, access denied, and opening it for reading works.
  std::filesystem::permissions(pictures.Path("shot1.gif"), std::filesystem::perms::owner_read);
  NamedPictureFiles files({pictures.Path("shot1.gif"), pictures.Path("old/SHOT2.GIF")},
                          machine.machine.Files());
  struct Case {
    std::string name;
    bool read_write;
    int result;  // a handle (0 or more) or the negated DOS error
  };
  // Names match without regard to case. OLD exists in the scratch directory but was not among the
  // names given, so it is reported as -2, file not found, just like a name that does not exist.
  const std::vector<Case> cases = {
      {"tlv.pic", false, 0},
      {"SHOT2.GIF", true, 0},
      {"Shot2.gif", false, 0},
      {"NOISE.GIF", false, -2},
      {"OLD", false, -2},
      // Opened for writing as the decoder opens it: read-only is refused, as on the PC's own files.
      {"SHOT1.GIF", true, -5},
      {"SHOT1.GIF", false, 0},
  };
  for (const Case& test : cases) {
    const int handle = files.Open(test.name, test.read_write);
    if (test.result >= 0) {
      EXPECT_GE(handle, 0) << test.name;
      files.Close(handle);
    } else {
      EXPECT_EQ(handle, test.result) << test.name;
    }
  }
  const int list = files.Open("TLV.PIC", false);
  std::array<uint8_t, 64> bytes{};
  const long got = files.Read(list, bytes);
  // The list is made from the given paths: directory dropped, name in upper case, each ended by CR
  // LF. The two entries take 22 bytes, so one read into the 64-byte buffer gets them all and the
  // next returns 0 for end of file.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + got), "SHOT1.GIF\r\nSHOT2.GIF\r\n");
  EXPECT_EQ(files.Read(list, bytes), 0);
}

TEST(NamedPictureFilesTest, RefusesNamesThatCannotBeViewed) {
  NamedPictures pictures;
  pictures.scratch.WriteFile("waterfall.gif", "GIF87a");
  pictures.scratch.WriteFile("nightwatch.gif", "GIF87a");
  pictures.scratch.WriteFile("shot.png", "PNG");
  pictures.scratch.WriteFile("old/shot1.GIF", "GIF87a");
  struct Case {
    std::vector<std::string> names;
    std::string refusal;  // a part of the line, or empty when the names can be viewed
  };
  // The limit counts the name without its extension: waterfall has 9 characters and passes,
  // nightwatch has 10 and is refused. The last pair differs only in directory and case, which the
  // viewer's list cannot show.
  const std::vector<Case> cases = {
      {{"shot1.gif", "old/SHOT2.GIF", "waterfall.gif"}, ""},
      {{"missing.gif"}, "cannot read picture"},
      {{"old"}, "cannot read picture"},
      {{"nightwatch.gif"}, "up to 9 characters"},
      {{"shot.png"}, "adds .GIF"},
      {{"shot1.gif", "old/shot1.GIF"}, "names them alike"},
  };
  for (const Case& test : cases) {
    std::vector<std::string> paths;
    for (const std::string& name : test.names) paths.push_back(pictures.Path(name));
    const std::optional<std::string> refusal = NamedPictureFiles::Check(paths);
    if (test.refusal.empty()) {
      // The streamed text is evaluated only when the check fails, which is just when refusal holds
      // a value to read.
      EXPECT_FALSE(refusal) << *refusal;
    } else {
      ASSERT_TRUE(refusal) << test.names.back();
      EXPECT_NE(refusal->find(test.refusal), std::string::npos) << *refusal;
      // In each refused case the offending file is the last one given, and the message must
      // contain its full path.
      EXPECT_NE(refusal->find(paths.back()), std::string::npos) << *refusal;
    }
  }
}

}  // namespace
}  // namespace talven::app
