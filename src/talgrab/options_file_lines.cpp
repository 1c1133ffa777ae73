#include "talgrab/options_file_lines.h"

#include <fstream>
#include <sstream>
#include <string_view>

#include "talgrab/talgrab_options.h"

namespace talven::talgrab {

namespace {

constexpr std::string_view kBlanks = " \t\r";

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::string Unquoted(std::string_view value, const std::optional<std::string>& home) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  if (home && value.starts_with("~/")) return *home + std::string(value.substr(1));
  return std::string(value);
}

}  // namespace

OptionsFileLines ParseOptionsFileText(const std::string& text, const std::string& path_for_messages,
                                      const std::optional<std::string>& home) {
  OptionsFileLines result;
  std::istringstream lines(text);
  std::string raw;
  for (int number = 1; std::getline(lines, raw); ++number) {
    const std::string_view line = Trimmed(raw);
    if (line.empty() || line.front() == '#') continue;
    std::vector<std::string> arguments;
    const size_t blank = line.find_first_of(kBlanks);
    arguments.emplace_back(line.substr(0, blank));
    if (blank != std::string_view::npos) arguments.push_back(Unquoted(Trimmed(line.substr(blank)), home));
    const ParsedOptions parsed = ParseTalgrabArguments(arguments);
    if (!parsed.options) {
      result.error = path_for_messages + ":" + std::to_string(number) + ": " + parsed.error;
      return result;
    }
    result.arguments.insert(result.arguments.end(), arguments.begin(), arguments.end());
  }
  return result;
}

OptionsFileLines ReadOptionsFileLines(const std::filesystem::path& path,
                                      const std::optional<std::string>& home) {
  std::error_code error;
  if (path.empty() || !std::filesystem::exists(path, error)) return {};
  std::ifstream file(path);
  if (!file) return {{}, "cannot read " + path.string()};
  std::ostringstream text;
  text << file.rdbuf();
  return ParseOptionsFileText(text.str(), path.string(), home);
}

std::filesystem::path TalgrabOptionsPath(const std::optional<std::string>& xdg_config_home,
                                         const std::optional<std::string>& home) {
  std::filesystem::path base;
  if (xdg_config_home && !xdg_config_home->empty() && xdg_config_home->front() == '/') {
    base = *xdg_config_home;
  } else if (home && !home->empty()) {
    base = std::filesystem::path(*home) / ".config";
  } else {
    return {};
  }
  return base / "talven" / "talgrab.options";
}

}  // namespace talven::talgrab
