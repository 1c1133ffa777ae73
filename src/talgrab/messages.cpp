#include "talgrab/messages.h"

#include <utility>

namespace talven::talgrab {

void Say(std::ostream& out, std::string_view line) {
  out << kProgramName << ": " << line << '\n';
  out.flush();
}

std::string OwnOptionNames(std::string line) {
  const std::pair<std::string_view, std::string_view> names[] = {
      {"--grab-every", "--period"}, {"--grab-keep", "--keep"}, {"--grab-run", "--run"}, {"--grab", "--dir"}};
  for (const auto& [grab_name, own_name] : names) {
    for (size_t at = line.find(grab_name); at != std::string::npos;
         at = line.find(grab_name, at + own_name.size()))
      line.replace(at, grab_name.size(), own_name);
  }
  return line;
}

SaidLines::int_type SaidLines::overflow(int_type character) {
  if (traits_type::eq_int_type(character, traits_type::eof())) return traits_type::not_eof(character);
  if (traits_type::to_char_type(character) == '\n') {
    Say(out_, OwnOptionNames(line_));
    line_.clear();
  } else {
    line_.push_back(traits_type::to_char_type(character));
  }
  return character;
}

}  // namespace talven::talgrab
