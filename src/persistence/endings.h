// The three endings of a game: each shows its screen, posts the score and
// ends the process with status 0.
#pragma once

// `cause` is what killed the player: a monster's letter, 'a' arrow, 'b'
// bolt, 'd' dart or 's' starvation.
[[noreturn]] void death(char cause);
// The player climbed out of the dungeon with the amulet.
[[noreturn]] void winner();
// The player answered yes to "really quit?".
[[noreturn]] void quit_ending();
