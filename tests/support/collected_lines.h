#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace talven::testing {

// The lines a part reports through a line writer, each ended with a line feed, as the program would
// print them after its name.
class CollectedLines {
 public:
  std::function<void(std::string_view)> Writer() {
    return [text = text_](std::string_view line) {
      *text += line;
      *text += '\n';
    };
  }
  const std::string& str() const { return *text_; }
  void clear() { text_->clear(); }

 private:
  std::shared_ptr<std::string> text_ = std::make_shared<std::string>();
};

}  // namespace talven::testing
