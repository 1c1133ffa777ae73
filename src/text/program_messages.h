#pragma once
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

namespace talven {

// Every line a program prints on its error stream starts with the program's name: this is where the
// name is put in front, for the launch's own lines and for the parts that report by themselves (the
// grabber, the DOS file services), which are handed Writer() so that they never name a program.
class ProgramMessages {
 public:
  ProgramMessages(std::string_view program_name, std::ostream& stream)
      : name_(program_name), stream_(stream) {}

  void Line(std::string_view line) const;
  std::function<void(std::string_view)> Writer() const;

 private:
  std::string name_;
  std::ostream& stream_;
};

}  // namespace talven
