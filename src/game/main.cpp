/*
 * Passes the command line straight to start_game and does nothing else.
 */
#include "game/startup.h"

int main(int argc, char** argv) { start_game(argc, argv); }
