// scoreroll's entry point.
#include "cli/scoreroll/roll_run.h"

int main(int argc, char** argv) { return scorevue::runScoreroll(argc, argv); }
