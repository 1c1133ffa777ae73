// A stand-in for a child program: notes how it was started in CHILD.LOG of its working directory
// (its arguments, one line), lingers for TEST_CHILD_SLEEP_MS milliseconds and ends with
// TEST_CHILD_EXIT_CODE.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  std::ofstream log("CHILD.LOG", std::ios::app);
  log << "ran";
  for (int i = 1; i < argc; ++i) log << ' ' << argv[i];
  log << '\n';
  log.close();
  if (const char* sleep_ms = std::getenv("TEST_CHILD_SLEEP_MS")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(sleep_ms)));
  }
  const char* exit_code = std::getenv("TEST_CHILD_EXIT_CODE");
  return exit_code != nullptr ? std::atoi(exit_code) : 0;
}
