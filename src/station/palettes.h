#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace talven::station {

struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};

// The colours a level is shown in, weakest first.
struct Palette {
  std::string_view name;
  std::string_view description;
  std::vector<Rgb> levels;
};

// The palettes --palette names: "talven" (the 16 display colours in the order talven's waterfall
// gives its level classes), "viridis" and "cividis" (perceptually even; cividis reads alike with the
// common colour-vision deficiencies), "inferno" and "grey".
inline constexpr std::array<std::string_view, 5> kPaletteNames = {"viridis", "cividis", "inferno", "grey",
                                                                  "talven"};
inline constexpr std::string_view kDefaultPalette = "viridis";

// The palette with `levels` entries at most (the 16-colour one keeps its 16); empty for an unknown name.
std::optional<Palette> FindPalette(std::string_view name, int levels);

}  // namespace talven::station
