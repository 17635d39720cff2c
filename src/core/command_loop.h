// One turn of the game: timers before, the player's action (two when
// hasted), timers after, and the per-turn ring effects.
#pragma once

void run_command();
// A turn without a player action.
void pass_turn();
// Finishes the turn a restored game was saved in: its action is read anew
// without the turn's start being run or shown twice.
void resume_turn();
