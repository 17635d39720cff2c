// Placeholder endings until the tombstone and the score list are built.
#include "persistence/endings.h"

#include <cstdio>

#include "core/game_state.h"
#include "core/process_exit.h"
#include "display/screen.h"
#include "persistence/score_list.h"

void death(char cause) {
    end_curses();
    std::printf("\nKilled by %c on level %d with %d gold pieces.\n", cause, game.depth, game.gold_carried);
    score(game.gold_carried, ENDING_KILLED, cause);
    end_process(0);
}

void winner() {
    end_curses();
    std::printf("\nA total winner with %d gold pieces.\n", game.gold_carried);
    score(game.gold_carried, ENDING_WINNER, 0);
    end_process(0);
}

void quit_ending() {
    end_curses();
    std::printf("\nYou quit with %d gold pieces\n", game.gold_carried);
    score(game.gold_carried, ENDING_QUIT, 0);
    end_process(0);
}
