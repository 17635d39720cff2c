// Feeds arbitrary bytes to the save-file reader: whatever a file holds, the
// reader either builds a sound state or refuses it, and never touches memory
// it does not own.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/game_state.h"
#include "core/process_exit.h"
#include "display/screen.h"
#include "game/startup.h"
#include "items/item_names.h"
#include "persistence/save_game.h"

namespace {

std::FILE* keyboard = nullptr;
std::FILE* display = nullptr;

// A restored pack is named item by item, as the inventory would.
void name_restored_items() {
    for (entity* item = game.player.creature.carried; item != nullptr; item = item->next) item_name(item, false);
    for (entity* item = game.level_items; item != nullptr; item = item->next) item_name(item, false);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    keyboard = std::fopen("/dev/null", "r");
    display = std::fopen("/dev/null", "w");
    start_curses_on("xterm", display, keyboard);
    set_screen_size(24, 80);
    catch_process_endings(true);
    connect_hooks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // A refused file leaves curses; the next input comes back to it.
    if (!curses_active()) refresh_window();
    reset_game_state();
    try {
        if (restore_from_image(data, size, false)) name_restored_items();
    } catch (const process_ending&) {
    }
    reset_game_state();
    return 0;
}
