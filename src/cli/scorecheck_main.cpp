// scorecheck's entry point.
#include "cli/check_run.h"

int main(int argc, char** argv) { return scorevue::runScorecheck(argc, argv); }
