// scoreplay's entry point.
#include "cli/scoreplay/play_run.h"

int main(int argc, char** argv) { return scorevue::runScoreplay(argc, argv); }
