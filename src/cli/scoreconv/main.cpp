// scoreconv's entry point.
#include "cli/scoreconv/conv_run.h"

int main(int argc, char** argv) { return scorevue::runScoreconv(argc, argv); }
