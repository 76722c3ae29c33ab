// scorecheck's entry point.
#include "cli/scorecheck/check_run.h"

int main(int argc, char** argv) { return scorevue::runScorecheck(argc, argv); }
