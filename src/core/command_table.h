// The commands a key can give: handler, whether it takes a move, and whether
// a typed count repeats it.
#pragma once

struct command_entry {
    int key;
    void (*handler)(int key);
    bool takes_time;
    bool repeatable;
    bool wizard_only;
};

// The entry for a key, or none when no command has that key.
const command_entry* find_command(int key);
bool is_repeatable_key(int key);
