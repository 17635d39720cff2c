// The world's two ways to end a game. The endings' screens and the score
// list sit above the world, so start-up connects them here.
#pragma once

// The player died of `cause`: a monster's letter, 'a' arrow, 'b' bolt, 'd'
// dart or 's' starvation.
[[noreturn]] void end_game(char cause);
// The player climbed out of the dungeon with the amulet.
[[noreturn]] void end_game_won();
// The endings those two lead to.
void on_game_end(void (*death)(char cause), void (*winner)());
