#pragma once
#include <ostream>
#include <string>
#include <string_view>

namespace talven::talgrab {

inline constexpr std::string_view kProgramName = "talgrab";

// Every line the program prints starts with its name: "talgrab: ...".
void Say(std::ostream& out, std::string_view line);

// The grabber's lines name talven's options (--grab DIR, --grab-every, --grab-keep, --grab-run);
// talgrab's own names take their place.
std::string OwnOptionNames(std::string line);

}  // namespace talven::talgrab
