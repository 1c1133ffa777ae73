/*
 * Runs the viewer from opening graphics to the goodbye message. Run first checks that the list
 * file opens, then ViewingLoop repeats: draw the list, read a name, decode that picture.
 * AskPictureName leaves its answer in PromptKey and PictureName, which the loop reads next. An
 * error on the list file ends the program, while a picture that fails leads back to the list.
 */
#include "viewer/viewer_program.h"

#include <cctype>

#include "viewer/list_rows.h"

namespace talven::viewer {

namespace {
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kBackspace = 8;
constexpr int kWhite = 15;
constexpr int kLightGrey = 7;
constexpr int kGoodbyeDelayMs = 5000;
constexpr int kReadErrorDelayMs = 10000;
constexpr int kListLeft = 15;
constexpr int kListRowHeight = 10;
constexpr std::string_view kPictureExtension = ".GIF";
// The name field: where the typed name shows, clipped to 71 x 10 pixels.
constexpr int kNameLeft = 196;
constexpr int kNameTop = 170;
constexpr int kNameRight = 266;
constexpr int kNameBottom = 179;

std::string_view DosErrorText(int dos_error) {
  switch (dos_error) {
    case ViewerFiles::kFileNotFound:
      return "file not found";
    case ViewerFiles::kAccessDenied:
      return "access denied";
    default:
      return "read error";
  }
}
}  // namespace

// Members are built in the order the class declares them, so surface_ exists before decoder_ is
// given a reference to it.
ViewerProgram::ViewerProgram(platform::Machine& machine, ViewerFiles& files)
    : machine_(machine),
      surface_(machine.Screen(), machine.Exit(),
               [&machine](std::string_view line) { machine.WriteLine(line); }),
      decoder_(machine, surface_, files),
      picture_list_(files, kListFileName) {}

int ViewerProgram::Run() {
  machine_.Screen().ClearText();
  surface_.OpenGraphics();
  surface_.SetDisplayMode(display::Surface::kMode640x350);
  if (const int error = picture_list_.Reset(); error != 0) ListFileError(error);
  ViewingLoop();
  picture_list_.Close();
  surface_.ClearScreen();
  surface_.SetDrawColour(kWhite);
  surface_.WriteTextAt(250, 170, "    ABORTing task...");
  machine_.DelayMs(kGoodbyeDelayMs);
  surface_.CloseGraphics();
  return 0;
}

void ViewerProgram::ListFileError(int dos_error) {
  machine_.WriteLine("Runtime error " + std::to_string(dos_error) + ": cannot read " +
                     std::string(kListFileName) + " (" + std::string(DosErrorText(dos_error)) + ")");
  machine_.Exit().End(dos_error);
}

void ViewerProgram::ViewingLoop() {
  for (;;) {
    ShowPictureList();
    AskPictureName();
    // Esc must be tested before decoding, because AskPictureName adds the extension to the name
    // whichever key ended the prompt.
    if (PromptKey == kEsc) return;
    const bool shown = decoder_.DecodePicture(PictureName, 0, 0);
    if (!shown && !decoder_.PictureFileOpened) ShowReadError();
  }
}

void ViewerProgram::ShowReadError() {
  surface_.ClearScreen();
  surface_.SetDrawingWindow(0, 0, surface_.LargestX(), surface_.LargestY(), true);
  surface_.WriteTextAt(276, 170, "ERROR! - Not GIF file or error during read");
  machine_.DelayMs(kReadErrorDelayMs);
}

void ViewerProgram::ShowPictureList() {
  surface_.SetDrawingWindow(0, 0, surface_.LargestX(), surface_.LargestY(), true);
  surface_.SetDrawColour(kWhite);
  surface_.ClearScreen();
  if (const int error = picture_list_.Reset(); error != 0) ListFileError(error);
  // A fresh ListRows for each pass, since it remembers the first character of earlier lines.
  ListRows rows;
  std::string ListLine;
  int error = 0;
  int y = 0;
  while (picture_list_.ReadLine(ListLine, error)) {
    const std::optional<std::string> row = rows.Row(ListLine);
    // A refused line leaves y alone, while an empty row still moves it by 10 and so shows as a
    // gap.
    if (!row) continue;
    if (!row->empty()) surface_.WriteTextAt(kListLeft, y, *row);
    y += kListRowHeight;
  }
  // ReadLine returns false both at the end and on a failed read; the error code tells them apart.
  if (error != 0) ListFileError(error);
}

void ViewerProgram::AskPictureName() {
  PictureName.clear();
  surface_.SetDrawColour(kWhite);
  surface_.WriteTextAt(0, 170, "Enter file name to view:");
  surface_.WriteTextAt(4, 190, "( < ESC > to exit... )");
  surface_.SetDrawColour(kLightGrey);
  surface_.WriteTextAt(4, 210, "( stroke any key if process appears hung!");
  surface_.SetDrawingWindow(kNameLeft, kNameTop, kNameRight, kNameBottom, true);
  surface_.SetDrawColour(kWhite);
  do {
    PromptKey = static_cast<uint8_t>(std::toupper(machine_.Keys().ReadKey()));
    if (PromptKey == kBackspace) {
      if (!PictureName.empty()) PictureName.pop_back();
      // The field is cleared first, or the removed character would stay on the screen behind the
      // shorter name.
      surface_.ClearDrawingWindow();
      surface_.WriteTextAt(0, 0, PictureName);
    } else if (PromptKey != kEnter && PromptKey != kEsc) {
      if (PictureName.size() < kLongestName) PictureName.push_back(static_cast<char>(PromptKey));
      surface_.WriteTextAt(0, 0, PictureName);
    }
  } while (PromptKey != kEnter && PromptKey != kEsc);
  surface_.SetDrawingWindow(0, 0, surface_.LargestX(), surface_.LargestY(), true);
  PictureName += kPictureExtension;
  // Nine typed characters keep the whole extension (9 + 4 = 13), while ten lose its last letter.
  if (PictureName.size() > kLongestName) PictureName.resize(kLongestName);
}

}  // namespace talven::viewer
