// Placeholder saving and restoring until the save file is built.
#include "persistence/save_game.h"

#include <unistd.h>

#include <cstdio>

#include "core/process_exit.h"
#include "display/screen.h"

bool save_command() { return false; }

void emergency_save(int) {
    restore_terminal_from_handler();
    _exit(1);
}

bool restore_game(const char* path) {
    std::printf("cannot restore %s\n", path);
    return false;
}
