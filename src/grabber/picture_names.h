#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "grabber/utc_time.h"

namespace talven::grabber {

// The newest picture under a fixed name, and the page that shows the pictures.
inline constexpr std::string_view kLatestName = "latest.png";
inline constexpr std::string_view kIndexName = "index.html";

// The screen's pictures are PNG; a station writing JPEG names its pictures ".jpg" in the same way.
inline constexpr std::string_view kPictureExtension = ".png";

// "20240301-1010Z.png": the UTC date and minute the picture was due.
std::string PictureName(UtcMicros due, std::string_view extension = kPictureExtension);
// Whether a file name is one PictureName gives: the only files the grabber ever removes.
bool IsPictureName(std::string_view name, std::string_view extension = kPictureExtension);
// The time a picture's name gives, to the minute.
UtcMicros PictureTime(std::string_view name);

// The timestamped pictures in the directory (regular files with a picture's name), newest first.
std::vector<std::string> KeptPictures(const std::filesystem::path& directory,
                                      std::string_view extension = kPictureExtension);

}  // namespace talven::grabber
