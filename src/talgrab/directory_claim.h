#pragma once
#include <filesystem>
#include <memory>
#include <string>

namespace talven::talgrab {

// The directory held for as long as the program runs, so that a second grabber given it (talgrab, or
// talven --grab) is refused at its start: the kernel's lock on DIR/.grabber.lock, which goes with the
// process, also when it is killed.
class DirectoryClaim {
 public:
  // The claim, or nothing with the line refusing it in `refusal`.
  static std::unique_ptr<DirectoryClaim> Take(const std::filesystem::path& directory, std::string& refusal);
  ~DirectoryClaim();
  DirectoryClaim(const DirectoryClaim&) = delete;
  DirectoryClaim& operator=(const DirectoryClaim&) = delete;

 private:
  explicit DirectoryClaim(int descriptor) : descriptor_(descriptor) {}
  int descriptor_;
};

}  // namespace talven::talgrab
