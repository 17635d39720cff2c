// Feeds arbitrary bytes to the recording reader and plays what it accepts
// back through the game: whatever a recording holds, the playback either
// runs to an end or is refused, and never touches memory it does not own.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/game_state.h"
#include "core/process_exit.h"
#include "display/screen.h"
#include "game/playback.h"
#include "game/startup.h"
#include "persistence/recording_format.h"

namespace {

std::FILE* keyboard = nullptr;
std::FILE* display = nullptr;
// Enough for a few levels' worth of play, short enough to stay quick.
constexpr int KEY_LIMIT = 300;
constexpr int FUZZ_LINES = 32;
constexpr int FUZZ_COLS = 80;

void play_back(recording_reader& reader, const recording_header& header) {
    play_recording_through(reader, header, playback_hooks{}, KEY_LIMIT);
    end_playback();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    keyboard = std::fopen("/dev/null", "r");
    display = std::fopen("/dev/null", "w");
    setenv("LINES", "32", 1);
    setenv("COLUMNS", "80", 1);
    start_curses_on("xterm", display, keyboard);
    catch_process_endings(true);
    connect_hooks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // An ending leaves curses; the next input comes back to it.
    if (!curses_active()) refresh_window();
    reset_game_state();
    recording_reader reader;
    reader.add_bytes(reinterpret_cast<const char*>(data), size);
    recording_header header;
    // A restored game's copy of its save goes to the save reader, which has
    // a fuzz target of its own.
    if (reader.read_header(header) == read_result::done && !header.restored && header.lines <= FUZZ_LINES &&
        header.cols <= FUZZ_COLS)
        play_back(reader, header);
    reset_game_state();
    return 0;
}
