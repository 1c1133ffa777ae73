/*
 * Works out where a program's options file lives, reads its text and splits that text into
 * numbered argument lists. The path functions use just the environment values handed in. When no
 * configuration directory can be found, the path is empty; an empty path reads as empty text
 * without an error, and empty text splits into no lines, so a caller can chain the steps without
 * testing for that case.
 */
#include "text/options_file_lines.h"

#include <fstream>
#include <sstream>

namespace talven {

namespace {

constexpr std::string_view kOptionBlanks = " \t\r";

std::string_view TrimmedOfBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(kOptionBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kOptionBlanks) - first + 1);
}

// The quotes go before the tilde is looked at, so a quoted "~/a" expands too: with home /home/u
// both forms give /home/u/a. A value such as ~other stays as written, as does any tilde when no
// home is known.
std::string UnquotedValue(std::string_view value, const std::optional<std::string>& home) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  if (home && (value == "~" || value.starts_with("~/"))) return *home + std::string(value.substr(1));
  return std::string(value);
}

}  // namespace

std::vector<OptionsFileLine> SplitOptionsFile(std::string_view text, const std::optional<std::string>& home) {
  std::vector<OptionsFileLine> lines;
  int line_number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = TrimmedOfBlanks(text.substr(0, end));
    // The last line may lack its newline. Then end is npos, and npos + 1 would wrap to 0 and hand
    // back the same text for ever, so the text is emptied instead.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // Counted before the skip below, so that blank and comment lines keep the numbers in step with
    // the file.
    ++line_number;
    if (line.empty() || line.front() == '#') continue;
    OptionsFileLine parsed{line_number, {}};
    const size_t blank = line.find_first_of(kOptionBlanks);
    parsed.arguments.emplace_back(line.substr(0, blank));
    if (blank != std::string_view::npos)
      parsed.arguments.push_back(UnquotedValue(TrimmedOfBlanks(line.substr(blank)), home));
    lines.push_back(std::move(parsed));
  }
  return lines;
}

std::string ReadOptionsFileText(const std::filesystem::path& path, std::string& error) {
  // Passing an error_code keeps exists() from throwing.
  std::error_code missing;
  if (path.empty() || !std::filesystem::exists(path, missing)) return {};
  std::ifstream file(path);
  if (!file) {
    error = "cannot read " + path.string();
    return {};
  }
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::filesystem::path UserConfigHome(const std::optional<std::string>& xdg_config_home,
                                     const std::optional<std::string>& home) {
  if (xdg_config_home && !xdg_config_home->empty() && xdg_config_home->front() == '/')
    return *xdg_config_home;
  if (home && !home->empty()) return std::filesystem::path(*home) / ".config";
  return {};
}

std::filesystem::path OptionsFilePath(const std::optional<std::string>& xdg_config_home,
                                      const std::optional<std::string>& home, std::string_view file_name) {
  const std::filesystem::path config = UserConfigHome(xdg_config_home, home);
  return config.empty() ? config : config / "talven" / file_name;
}

}  // namespace talven
