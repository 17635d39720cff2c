#include "core/game_end.h"

#include <cstdlib>

namespace {

void (*death_ending)(char cause) = nullptr;
void (*winning_ending)() = nullptr;

}  // namespace

// The endings end the process (a test's throw instead) and never come back;
// without them connected the game cannot end as it should.
void end_game(char cause) {
    if (death_ending != nullptr) death_ending(cause);
    std::abort();
}

void end_game_won() {
    if (winning_ending != nullptr) winning_ending();
    std::abort();
}

void on_game_end(void (*death)(char cause), void (*winner)()) {
    death_ending = death;
    winning_ending = winner;
}
