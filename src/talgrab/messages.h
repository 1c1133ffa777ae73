#pragma once
#include <ostream>
#include <string_view>

namespace talven::talgrab {

inline constexpr std::string_view kProgramName = "talgrab";

// Every line the program prints starts with its name: "talgrab: ...".
void Say(std::ostream& out, std::string_view line);

}  // namespace talven::talgrab
