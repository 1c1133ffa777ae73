/*
 * Takes a picture from its file name to the drawn image and the closing key press. The header sets
 * the display mode and the starting code values, the data sub-blocks are then gathered into the
 * code stream, and drawing begins only after that. DecodePicture keeps the order around these
 * steps: buffers before the file, the file closed before the prompt, and the buffers released
 * before each return.
 */
#include "viewer/gif_decoder.h"

#include <algorithm>

namespace talven::viewer {

namespace {
constexpr std::string_view kSignature = "GIF87a";
constexpr int kTallestLowPicture = platform::Video::kHeight640x350;  // taller ones get the 640x480 mode
constexpr uint8_t kGlobalTableFlag = 0x80;
constexpr uint8_t kLocalTableFlag = 0x80;
constexpr uint8_t kInterlacedFlag = 0x40;
constexpr uint8_t kTableSizeBits = 0x07;
constexpr int kBytesPerTableEntry = 3;
constexpr uint8_t kImageSeparator = ',';
constexpr uint8_t kExtensionIntroducer = '!';
constexpr int kSmallestCodeSize = 2;
constexpr int kLargestCodeSize = 8;

// Bytes of a colour table whose size field is `flags` and 7.
size_t ColourTableBytes(uint8_t flags) {
  // A size field of 7 gives 3 << 8 = 768 bytes, which is 256 entries.
  return size_t{kBytesPerTableEntry} << ((flags & kTableSizeBits) + 1);
}

// Data sub-blocks up to and including the 0-length block.
void SkipSubBlocks(PictureFileReader& reader) {
  // The test for the end of the file stops the loop when a cut-off file never supplies the
  // 0-length block.
  for (uint8_t length = reader.ReadByte(); length != 0 && !reader.PastEnd(); length = reader.ReadByte()) {
    reader.Skip(length);
  }
}
}  // namespace

bool GifDecoder::AllocateBuffers() {
  if (!code_stream_.AllocateCodeBuffer()) return false;
  if (files_.LargestFreeBlock() < kBlockSize) {
    // Gives the code buffer back, so that a false result leaves neither buffer allocated.
    code_stream_.Release();
    return false;
  }
  input_buffer_.assign(kBlockSize, 0);
  return true;
}

void GifDecoder::ReleaseBuffers() {
  input_buffer_ = {};
  code_stream_.Release();
}

bool GifDecoder::DecodePicture(std::string_view file_name, int x_origin, int y_origin) {
  PictureFileOpened = false;
  if (!AllocateBuffers()) return false;
  // Asks for write access too, so DirectoryFiles turns down a file that may only be read.
  const int handle = files_.Open(file_name, true);
  if (handle < 0) {
    ReleaseBuffers();
    return false;
  }
  PictureFileOpened = true;
  const Outcome outcome = DecodeOpenedFile(handle, x_origin, y_origin);
  // This outcome returns without the prompt; a bad file still goes through the prompt below before
  // false is returned.
  if (outcome == Outcome::kNoOverflowRoom) {
    files_.Close(handle);
    ReleaseBuffers();
    return false;
  }
  files_.Close(handle);  // the end-of-picture prompt starts by closing the file
  PictureEndWait();
  ReleaseBuffers();
  return outcome == Outcome::kDecoded;
}

GifDecoder::Outcome GifDecoder::DecodeOpenedFile(int handle, int x_origin, int y_origin) {
  x_origin_ = x_origin;
  y_origin_ = y_origin;
  PlotX = x_origin;
  PlotY = y_origin;
  InterlacePass = 0;
  image_complete_ = false;
  code_stream_.BitPosition = 0;

  PictureFileReader reader(files_, handle, input_buffer_);
  reader.ReadFirstBlock();
  if (!ReadHeader(reader)) return Outcome::kBadFile;
  if (!GatherCompressedData(reader)) return Outcome::kNoOverflowRoom;
  // The compressed data is in the code stream by now, so this memory can go before decoding. The
  // reader works on this buffer and must not be used from here on.
  input_buffer_ = {};
  return DecodeCodes() ? Outcome::kDecoded : Outcome::kBadFile;
}

bool GifDecoder::ReadHeader(PictureFileReader& reader) {
  // The version must match as well: GIF89a fails at its fifth byte.
  for (const char expected : kSignature) {
    if (reader.ReadByte() != static_cast<uint8_t>(expected)) return false;
  }
  reader.ReadWord();  // screen width
  picture_height_ = reader.ReadWord();
  // Checked before the mode is set, so that a file ending within these fields leaves the display
  // as it was. The choice goes by the screen height, not the height of the image.
  if (reader.PastEnd()) return false;
  surface_.SetDisplayMode(picture_height_ > kTallestLowPicture ? display::Surface::kMode640x480
                                                               : display::Surface::kMode640x350);

  const uint8_t screen_flags = reader.ReadByte();
  PixelMask = static_cast<uint8_t>((1U << ((screen_flags & kTableSizeBits) + 1)) - 1);
  reader.Skip(2);  // background colour, aspect
  // The table's colours are not shown: pixel values are drawn as colour numbers of the standing
  // palette.
  if ((screen_flags & kGlobalTableFlag) != 0) reader.Skip(ColourTableBytes(screen_flags));

  if (!SkipExtensionsToImage(reader)) return false;
  reader.Skip(4);  // image left and top: the image starts at the origin given
  image_width_ = reader.ReadWord();
  image_height_ = reader.ReadWord();
  const uint8_t image_flags = reader.ReadByte();
  interlaced_ = (image_flags & kInterlacedFlag) != 0;
  if ((image_flags & kLocalTableFlag) != 0) reader.Skip(ColourTableBytes(image_flags));
  // One past the last column: a row is complete when PlotX reaches this value.
  row_end_ = x_origin_ + image_width_;

  const int code_size = reader.ReadByte();
  // One check of the file's end covers the fields read since the image separator.
  if (reader.PastEnd() || code_size < kSmallestCodeSize || code_size > kLargestCodeSize) return false;
  // With a width of 0, PlotX would start at row_end_ and step past it, so no row would ever end.
  if (image_width_ == 0 || image_height_ == 0) return false;
  // For a code size of 8 the clear code is 256, the end code 257, the first free code 258 and the
  // first width 9 bits. ResetCodeWidth copies the last two, so it has to come after them.
  ClearCode = static_cast<uint16_t>(1U << code_size);
  EndCode = ClearCode + 1;
  FirstFreeCode = ClearCode + 2;
  InitialWidth = static_cast<uint8_t>(code_size + 1);
  ResetCodeWidth();
  return true;
}

bool GifDecoder::SkipExtensionsToImage(PictureFileReader& reader) {
  for (;;) {
    const uint8_t separator = reader.ReadByte();
    if (reader.PastEnd()) return false;
    if (separator == kImageSeparator) return true;
    if (separator != kExtensionIntroducer) return false;  // the trailer, or not a GIF block at all
    reader.ReadByte();                                    // the extension's label
    SkipSubBlocks(reader);
  }
}

bool GifDecoder::GatherCompressedData(PictureFileReader& reader) {
  // A file that ends before its 0-length block keeps the data read so far.
  std::array<uint8_t, UINT8_MAX> block{};
  for (uint8_t length = reader.ReadByte(); length != 0 && !reader.PastEnd(); length = reader.ReadByte()) {
    // The length is a single byte, so a sub-block of up to 255 bytes fits the array.
    const size_t got = reader.ReadBytes(std::span(block).first(length));
    if (!code_stream_.Append(std::span(block).first(got))) return false;
    if (got < length) return true;
  }
  return true;
}

void GifDecoder::PictureEndWait() {
  constexpr std::string_view kPrompt = "Any key to continue...";
  constexpr int kPromptWidth = 184;
  constexpr int kPromptHeight = 8;
  constexpr int kBright = 15;
  constexpr int kDim = 8;
  constexpr int kBlinkMs = 1000;

  const int bottom = surface_.LargestY();
  // The window covers just the prompt's strip, so that clearing it leaves the rest of the picture
  // standing.
  surface_.SetDrawingWindow(0, bottom - kPromptHeight, kPromptWidth, bottom, true);
  surface_.ClearDrawingWindow();
  int colour = kBright;
  surface_.SetDrawColour(colour);
  platform::Keyboard& keys = machine_.Keys();
  // The prompt is written before the first key test, so it shows even when a key is already
  // waiting. A colour set at the end of a round appears with the next write.
  do {
    surface_.WriteTextAt(0, 0, kPrompt);
    machine_.DelayMs(kBlinkMs);
    colour = colour == kBright ? kDim : kBright;
    surface_.SetDrawColour(colour);
  } while (!keys.KeyPressedWhileWaiting());
  // A first value of 0 announces an extended key; its second value is read too, or it would be
  // taken for the next key press.
  if (keys.ReadKey() == 0) keys.ReadKey();
  surface_.ClearScreen();
  // Makes the whole screen the drawing window again for whatever is drawn next.
  surface_.SetDrawingWindow(0, 0, surface_.LargestX(), surface_.LargestY(), true);
}

}  // namespace talven::viewer
