// The world's two ways to end a game. The endings' screens and the score
// list sit above the world, so start-up connects them here.
#pragma once

// The player died of `cause`: a monster's letter, 'a' arrow, 'b' bolt, 'd'
// dart or 's' starvation.
[[noreturn]] void end_game(char cause);
// The player climbed out of the dungeon with the amulet.
[[noreturn]] void end_game_won();
// The player is dead, but the message that tells of it comes before
// end_game and may wait at "--More--": the game is over from here, so a
// hang-up or termination meanwhile lets the death enter its result instead
// of saving a dead player.
void game_lost();
// The endings those two lead to.
void on_game_end(void (*death)(char cause), void (*winner)());
