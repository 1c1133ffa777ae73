#include "platform/bios/video_data_area.h"

namespace talven::platform {

namespace {
constexpr int kEgaCellHeight = 14;  // the 8x14 font of the 350-line modes
constexpr int kVgaCellHeight = 16;  // the 8x16 font of the 480-line mode
}  // namespace

BiosVideoData ReadBiosVideoData(const Video& video) {
  if (video.CurrentMode() == Video::Mode::kText) {
    return {kBiosTextMode80x25, Video::kTextColumns, Video::kTextRows - 1};
  }
  const bool ega = video.Height() <= Video::kHeight640x350;
  const int rows = video.Height() / (ega ? kEgaCellHeight : kVgaCellHeight);
  return {ega ? kBiosMode640x350 : kBiosMode640x480, Video::kTextColumns, static_cast<uint8_t>(rows - 1)};
}

}  // namespace talven::platform
