#pragma once
#include <filesystem>

namespace talven::testing {

// Puts the stand-in child program (tests/helpers/dos_test_child) at the path, making its folders; it
// notes in CHILD.LOG of its working directory that it ran.
inline void InstallChild(const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  std::filesystem::copy_file(TALVEN_TEST_CHILD, path, std::filesystem::copy_options::overwrite_existing);
}

}  // namespace talven::testing
