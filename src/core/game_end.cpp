#include "core/game_end.h"

#include "core/process_exit.h"
#include "platform/signals.h"

namespace {

void (*death_ending)(char cause) = nullptr;
void (*winning_ending)() = nullptr;

}  // namespace

// The endings end the process (a test's throw instead) and never come back;
// without them connected the game cannot end as it should.
void end_game(char cause) {
    if (death_ending != nullptr) death_ending(cause);
    fatal_exit("the game's endings are not connected");
}

void end_game_won() {
    if (winning_ending != nullptr) winning_ending();
    fatal_exit("the game's endings are not connected");
}

void game_lost() { begin_ending(); }

void on_game_end(void (*death)(char cause), void (*winner)()) {
    death_ending = death;
    winning_ending = winner;
}
