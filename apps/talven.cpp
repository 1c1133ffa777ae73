/*
 * Runs the shared ProgramMain as talven and returns its exit status.
 */
#include "program_main.h"

int main(int argc, char** argv) {
  return talven::apps::ProgramMain(talven::app::Program::kTalven, "talven", argc, argv);
}
