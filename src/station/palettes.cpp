/*
 * Builds the list of colours for a palette name. Most names run a table of stops through
 * Interpolated, which spreads the wanted number of levels evenly from the first stop to the last;
 * "talven" copies its fixed colours and ignores the number. The Palette keeps the name as a view,
 * so the text given to FindPalette has to outlive the result.
 */
#include "station/palettes.h"

#include <algorithm>
#include <cmath>

namespace talven::station {

namespace {

// Evenly spaced stops of each perceptual map (matplotlib's viridis, inferno and cividis at 0, 1/8,
// ... 1); the levels between are interpolated, which keeps them within a step of the published
// 256-entry tables.
constexpr std::array<uint32_t, 9> kViridisStops = {0x440154, 0x472D7B, 0x3B528B, 0x2C728E, 0x21918C,
                                                   0x28AE80, 0x5EC962, 0xADDC30, 0xFDE725};
constexpr std::array<uint32_t, 9> kInfernoStops = {0x000004, 0x1F0C48, 0x550F6D, 0x88226A, 0xBA3655,
                                                   0xE35933, 0xF98C0A, 0xF9C932, 0xFCFFA4};
constexpr std::array<uint32_t, 9> kCividisStops = {0x00224E, 0x1D3867, 0x4A4C6B, 0x656270, 0x7D7C78,
                                                   0x989478, 0xB7AD6E, 0xD8C65A, 0xFEE838};

// The display's 16 colours (0xRRGGBB, colour number order) and the colour numbers talven's waterfall
// gives its level classes 0 to 15 at start, weakest first.
constexpr std::array<uint32_t, 16> kDisplayColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
// The index is the level class and the value a colour number: class 1 takes colour 8, 0x555555.
constexpr std::array<int, 16> kTalvenLevelColours = {0, 8, 1, 9, 3, 11, 7, 6, 5, 13, 2, 10, 12, 4, 14, 15};

Rgb FromHex(uint32_t hex) {
  return {static_cast<uint8_t>(hex >> 16), static_cast<uint8_t>(hex >> 8), static_cast<uint8_t>(hex)};
}

// The difference is taken as int, so a falling channel works too: from 200 to 100 at a share of
// 0.25 gives 175.
uint8_t Mix(uint8_t from, uint8_t to, double share) {
  return static_cast<uint8_t>(std::lround(from + (to - from) * share));
}

// Needs at least two stops, as each colour is mixed from a neighbouring pair; a level count of
// zero or less gives an empty list.
std::vector<Rgb> Interpolated(std::span<const uint32_t> stops, int levels) {
  std::vector<Rgb> colours;
  for (int level = 0; level < levels; ++level) {
    // `at` is the position among the stops: of 256 levels over nine stops, level 100 lies at 100 /
    // 255 * 8 = 3.14, a little past stop 3. A single level takes the first stop, which avoids
    // dividing by zero.
    const double at =
        levels == 1 ? 0.0 : static_cast<double>(level) / (levels - 1) * static_cast<double>(stops.size() - 1);
    // The last level lands on the last stop, 8 of nine. Holding `below` at 7 keeps below + 1
    // inside the table, and the share of 1 then gives the last stop itself.
    const auto below = std::min(static_cast<size_t>(at), stops.size() - 2);
    const double share = at - static_cast<double>(below);
    const Rgb low = FromHex(stops[below]);
    const Rgb high = FromHex(stops[below + 1]);
    colours.push_back(
        {Mix(low.red, high.red, share), Mix(low.green, high.green, share), Mix(low.blue, high.blue, share)});
  }
  return colours;
}

}  // namespace

std::optional<Palette> FindPalette(std::string_view name, int levels) {
  if (name == "viridis")
    return Palette{name, "perceptually even, blue to yellow", Interpolated(kViridisStops, levels)};
  if (name == "inferno")
    return Palette{name, "perceptually even, black to yellow", Interpolated(kInfernoStops, levels)};
  if (name == "cividis")
    return Palette{name, "perceptually even, alike with colour-vision deficiencies",
                   Interpolated(kCividisStops, levels)};
  if (name == "grey") {
    const std::array<uint32_t, 2> ends = {0x000000, 0xFFFFFF};
    return Palette{name, "black to white", Interpolated(ends, levels)};
  }
  if (name == "talven") {
    Palette palette{name, "talven's 16 display colours", {}};
    for (const int colour : kTalvenLevelColours)
      palette.levels.push_back(FromHex(kDisplayColours[static_cast<size_t>(colour)]));
    return palette;
  }
  return std::nullopt;
}

}  // namespace talven::station
