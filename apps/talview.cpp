/*
 * Runs the shared ProgramMain as talview and returns its exit status.
 */
#include "program_main.h"

int main(int argc, char** argv) {
  return talven::apps::ProgramMain(talven::app::Program::kTalview, "talview", argc, argv);
}
