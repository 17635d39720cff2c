#include "persistence/score_notes.h"

#include <cstdio>
#include <cstring>

#include "core/game_state.h"
#include "core/text.h"
#include "persistence/score_folder.h"

const char* unentered_reason(int32_t amount) {
    if (game.wizard_mode) return "a wizard's game";
    if (game.dungeon_chosen) return "a game from a given dungeon number";
    // Only wizard mode and a chosen dungeon turn the list off; a restored
    // game does not say which of them did.
    if (game.score_disabled) return "a wizard's game or one from a given dungeon number";
    if (amount <= 0) return "no gold";
    return nullptr;
}

void explain_empty_list(const score_table& table, int32_t amount) {
    for (const score_entry& entry : table)
        if (entry.points != 0) return;
    if (const char* reason = unentered_reason(amount)) std::printf("Not entered in the list: %s.\n", reason);
}

void report_unopened_score_file(int error) {
    char shown[4096];
    copy_printable_text(shown, score_file_path(), sizeof shown);
    std::printf("The score file %s could not be opened: %s.\n", shown, std::strerror(error));
}
