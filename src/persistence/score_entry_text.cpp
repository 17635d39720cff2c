/*
 * Turns score entries into words for the printed list and for the tab-separated export. Both take
 * the ending from one table, and the export line contains the printed result text as its last
 * field. Names pass through shown_field, which keeps them within their size and printable.
 */
#include "persistence/score_entry_text.h"

#include <cstring>
#include <iterator>

#include "core/game_state.h"
#include "core/text.h"
#include "persistence/score_list.h"

namespace {

struct ending_name {
    const char* listed;  // the words of the printed list
    const char* word;    // the single word of the machine-readable list
};

// The ending code is the index, so the rows must stay in the order of the codes. The assertion
// below checks only their number.
constexpr ending_name ending_names[] = {
    {"killed", "killed"},
    {"quit", "quit"},
    {"A total winner", "won"},
};
static_assert(std::size(ending_names) == ENDING_WINNER + 1);

// A shared file may hold any number here.
const ending_name* ending_name_of(int32_t ending) {
    return ending >= 0 && ending <= ENDING_WINNER ? &ending_names[ending] : nullptr;
}

}  // namespace

std::string shown_field(const char* text, std::size_t size) {
    // strnlen stops at `size`, so a name that fills its field without a terminator is not read
    // past its end.
    return shown_safely(std::string(text, strnlen(text, size)));
}

std::string result_text(const score_entry& entry) {
    const ending_name* name = ending_name_of(entry.ending);
    std::string text = name != nullptr ? name->listed : "ended";
    text += " on level " + std::to_string(entry.depth_reached);
    // The cause counts only for a killed player; an unknown code gives just "ended on level 3".
    if (entry.ending == ENDING_KILLED) text += " by " + shown_field(kill_name(entry.cause, true), NAME_SIZE);
    return text;
}

const char* ending_word(int32_t ending) {
    const ending_name* name = ending_name_of(ending);
    return name != nullptr ? name->word : "ended";
}

std::string score_export_line(int rank, const score_entry& entry) {
    return std::to_string(rank) + '\t' + std::to_string(entry.points) + '\t' +
           shown_field(entry.name, sizeof entry.name) + '\t' + ending_word(entry.ending) + '\t' +
           std::to_string(entry.depth_reached) + '\t' + result_text(entry);
}
