// The commands a key can give: handler, whether it takes a move, whether a
// typed count repeats it, and whether it runs outside the turn.
#pragma once

struct command_entry {
    int key;
    void (*handler)(int key);
    bool takes_time;
    bool repeatable;
    bool wizard_only;
    // Runs while the command key is read, before the turn's action, and
    // leaves the game as it was: no time, no random draw, no state.
    bool outside_turn = false;
};

// The entry for a key, or none when no command has that key.
const command_entry* find_command(int key);
bool is_repeatable_key(int key);
