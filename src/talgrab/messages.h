#pragma once
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace talven::talgrab {

inline constexpr std::string_view kProgramName = "talgrab";

// Every line the program prints starts with its name: "talgrab: ...".
void Say(std::ostream& out, std::string_view line);

// The grabber's lines name talven's options (--grab DIR, --grab-every, --grab-keep, --grab-run);
// talgrab's own names take their place.
std::string OwnOptionNames(std::string line);

// A stream for code that writes whole lines of its own (the grabber's runs): each line goes on
// through Say, with talgrab's option names.
class SaidLines final : public std::streambuf {
 public:
  explicit SaidLines(std::ostream& out) : out_(out) {}

 protected:
  int_type overflow(int_type character) override;

 private:
  std::ostream& out_;
  std::string line_;
};

}  // namespace talven::talgrab
