/*
 * Feeds a recording into the game in place of live input. begin_playback installs supply as the
 * input source; when the game asks at an input point, supply looks at the next record through
 * peek, checks that it fits, and consumes it with take_next. The one record of lookahead and the
 * counts live in the file-wide playing, so one playback can run at a time. A playback that cannot
 * go on throws playback_stop through the game's own frames, to be caught in
 * play_recording_through. end_playback must follow to put live input and the hosted mode back.
 */
#include "game/playback.h"

#include "core/file_paths.h"
#include "core/game_state.h"
#include "core/process_exit.h"
#include "core/scheduler.h"
#include "core/text.h"
#include "display/screen.h"
#include "dungeon/level_builder.h"
#include "game/startup.h"
#include "items/item_generation.h"
#include "persistence/save_game.h"
#include "platform/hosted_mode.h"
#include "platform/input_points.h"
#include "platform/playback_switch.h"
#include "platform/signals.h"

namespace {

struct playback_state {
    // Borrowed from the caller of begin_playback, so it must outlive the playback; null while none
    // is begun.
    recording_reader* reader = nullptr;
    recording_header header;
    playback_hooks hooks;
    int stop_after_keys = -1;
    int keys_played = 0;
    // Counts records of every kind, which lets next_key tell whether an interrupt it handed on was
    // consumed.
    uint64_t records_taken = 0;
    // Sum of the recorded delays taken so far: recorded time, whatever the pace of the playback.
    uint64_t elapsed_ms = 0;
    // Checks for an interrupt between turns since the last record taken.
    int32_t checks = 0;
    // The hosted mode before the playback, which takes its recording's.
    bool hosted_before = false;
    bool have_next = false;
    input_record next;
};

playback_state playing;

// The key named is the one after those already played: with 4 keys taken, the message says "key
// 5".
[[noreturn]] void damaged(const std::string& why) {
    throw playback_stop{true, "key " + std::to_string(playing.keys_played + 1) + ": " + why};
}

// Whether a next record is at hand; `may_wait` lets a followed recording
// wait for its game to go on.
bool peek(bool may_wait) {
    // A record stays in next until it is taken, so peeking again reads nothing new. When
    // more_bytes reports true, the loop tries the read again.
    while (!playing.have_next) {
        switch (playing.reader->read_record(playing.next)) {
            case read_result::done: playing.have_next = true; break;
            case read_result::damaged: throw playback_stop{true, playing.reader->reason()};
            case read_result::needs_more:
                if (!may_wait || playing.hooks.more_bytes == nullptr || !playing.hooks.more_bytes(*playing.reader))
                    return false;
                break;
        }
    }
    return true;
}

// The recording has nothing more where the game takes an input: a game that
// was killed ends so, and one whose disk filled ends inside a line.
[[noreturn]] void recording_ends() {
    throw playback_stop{false, "the recording ends", false, !playing.reader->at_line_end()};
}

// The hook runs before any total changes: it sees the time before this input, and if it throws,
// the record still counts as untaken.
void take_next() {
    if (playing.hooks.before_input != nullptr) playing.hooks.before_input(playing.next.delay_ms, playing.elapsed_ms);
    playing.elapsed_ms += playing.next.delay_ms;
    playing.checks = 0;
    playing.have_next = false;
    ++playing.records_taken;
    if (playing.next.kind == record_kind::key) ++playing.keys_played;
}

// Describes playing.next, so it may be called only after peek has returned true.
[[noreturn]] void does_not_fit(const char* wanted) {
    damaged(std::string("the recording has ") + row_of(playing.next.kind).description + " where the game takes " +
            wanted);
}

int next_key() {
    for (;;) {
        // Tested before peek, so stopping after the last key neither waits for nor needs another
        // record. With 0 the playback stops at the first key the game asks for.
        if (playing.stop_after_keys >= 0 && playing.keys_played == playing.stop_after_keys)
            throw playback_stop{false, "the key asked for is reached"};
        if (!peek(true)) recording_ends();
        if (playing.next.kind == record_kind::pause) {
            // The recorded game waited for its terminal and then painted
            // everything again.
            take_next();
            redraw_whole_screen();
            continue;
        }
        if (playing.next.kind == record_kind::interrupt &&
            playing.next.value == static_cast<int>(interrupt_place::key_read)) {
            // An interrupt after a pause, or after another interrupt, while
            // the same key was awaited.
            const uint64_t before = playing.records_taken;
            // Acting on the interrupt should lead back to interrupt_acts_here, which takes the
            // record. If the count has not moved, the record did not match, and going round again
            // would loop on it forever.
            act_on_pending_interrupt(interrupt_place::key_read);
            if (playing.records_taken == before) does_not_fit("a key");
            continue;
        }
        if (playing.next.kind != record_kind::key) does_not_fit("a key");
        take_next();
        return playing.next.value;
    }
}

// Decides whether the next record is an interrupt that belongs to this very check. It peeks
// without waiting, so a followed recording is never held up here.
bool interrupt_acts_here(int place) {
    // A recorded interrupt is handed on and acted on at once, so one still
    // waiting at a check came from outside the playback.
    if (interrupt_pending()) throw playback_stop{false, "the playback was interrupted", true};
    // Counted before the comparison: a record with checks 3 acts at the third check between turns
    // since the last record taken.
    if (place == static_cast<int>(interrupt_place::between_turns)) ++playing.checks;
    if (!peek(false) || playing.next.kind != record_kind::interrupt) return false;
    if (playing.next.value != place || playing.next.checks != playing.checks) return false;
    take_next();
    return true;
}

// Takes the recorded answer to an outside event. A record of another kind means that game and
// recording have parted, which stops the playback as damaged.
int32_t expected_record(record_kind kind) {
    if (!peek(true)) recording_ends();
    if (playing.next.kind != kind) does_not_fit(row_of(kind).description);
    take_next();
    return playing.next.value;
}

// The input source given to the platform layer. Only interrupt_check uses value, as the place of
// the check.
int64_t supply(input_point point, int value) {
    switch (point) {
        case input_point::key: return next_key();
        case input_point::interrupt_check: return interrupt_acts_here(value) ? 1 : 0;
        case input_point::busy_answer: return expected_record(record_kind::busy_answer);
        case input_point::shell_return: return expected_record(record_kind::shell_return);
        case input_point::file_found: return expected_record(record_kind::file_found);
        case input_point::save_written: return expected_record(record_kind::save_written);
        case input_point::options_written: return expected_record(record_kind::options_written);
        case input_point::password_checked: return expected_record(record_kind::password_checked);
        case input_point::name_checked: return expected_record(record_kind::name_checked);
        case input_point::clock:
            // Takes no record: the time follows from the delays, in whole seconds. A start time of
            // 1000 with 2500 ms elapsed gives 1002.
            return playing.header.start_time + static_cast<int64_t>(playing.elapsed_ms / 1000);
        case input_point::interrupt:
        case input_point::secret_typing:
        case input_point::pause: break;
    }
    return 0;
}

}  // namespace

void begin_playback(recording_reader& reader, const recording_header& header, const playback_hooks& hooks,
                    int stop_after_keys) {
    playing = playback_state{};
    playing.reader = &reader;
    playing.header = header;
    playing.hooks = hooks;
    playing.stop_after_keys = stop_after_keys;
    // Saved before the next line replaces it with the recording's mode.
    playing.hosted_before = hosted_mode();
    set_hosted_mode(header.hosted);
    set_playback_running(true);
    // An interrupt left from before would look like one from the viewer and stop the playback at
    // its first check.
    forget_pending_interrupt();
    supply_input(supply);
}

void end_playback() {
    supply_input(nullptr);
    set_playback_running(false);
    // Needs the state that the next line clears. A null reader means no playback was begun, so a
    // second call leaves the hosted mode alone.
    if (playing.reader != nullptr) set_hosted_mode(playing.hosted_before);
    playing = playback_state{};
}

// Both figures fall back to 0 at end_playback, so read them before it.
int playback_keys_played() { return playing.keys_played; }
uint64_t playback_elapsed_ms() { return playing.elapsed_ms; }

bool check_nothing_left_to_play() {
    while (peek(false)) {
        if (playing.next.kind == record_kind::key) damaged("the game has ended, but the recording goes on");
        // Dropped without take_next, so neither the hook nor the totals see these records.
        playing.have_next = false;
    }
    return !playing.reader->at_line_end();
}

void take_recorded_options() {
    const recording_header& header = playing.header;
    // Paired with header.switches by position. The assertion catches a changed count, not a
    // changed order.
    bool* switches[] = {&game.terse, &game.flush, &game.jump, &game.step, &game.askme, &game.passgo};
    static_assert(std::size(switches) == RECORDING_SWITCH_COUNT);
    for (int i = 0; i < RECORDING_SWITCH_COUNT; ++i) *switches[i] = header.switches[static_cast<std::size_t>(i)];
    // A recording may come from anyone: its texts reach the screen only
    // without the bytes that would steer the terminal.
    copy_printable_text(game.player_name, header.player_name.c_str(), NAME_SIZE);
    copy_printable_text(game.fruit_name, header.fruit_name.c_str(), NAME_SIZE);
    copy_printable_text(save_file_path, header.save_path.c_str(), SAVE_PATH_SIZE);
}

playback_stop play_recording_through(recording_reader& reader, const recording_header& header,
                                     const playback_hooks& hooks, int stop_after_keys) {
    begin_playback(reader, header, hooks, stop_after_keys);
    try {
        // Two nested blocks, because check_nothing_left_to_play can itself throw playback_stop
        // from the inner handler, and only an enclosing try catches that.
        try {
            play_recorded_game(header);
        } catch (const process_ending&) {
            return playback_stop{false, "", false, check_nothing_left_to_play()};
        }
    } catch (const playback_stop& stop) {
        return stop;
    }
    return playback_stop{false, ""};
}

void play_recorded_game(const recording_header& header) {
    char home[SAVE_PATH_SIZE];
    copy_printable_text(home, header.home_folder.c_str(), sizeof home);
    set_home_folder(home);
    take_recorded_options();
    game.wizard_mode = header.wizard;
    if (header.wizard) game.player.creature.flags |= CR_DETECTS_MONSTERS;
    game.score_disabled = !header.scored;
    set_screen_size(header.lines, header.cols);
    // The save image takes the place of seeding, item tables and level building, so this branch
    // skips them all.
    if (header.restored) {
        if (!restore_from_image(header.save_copy.data(), header.save_copy.size(), false))
            throw playback_stop{true, "the copy of the save file cannot be restored"};
        resume_restored_game();
    }
    game.dungeon_number = header.dungeon_number;
    // From here the steps follow those of start_game in the same order. A step moved in only one
    // of them could draw different random numbers and part the game from its recording.
    game.rng_seed = header.dungeon_number;
    init_player();
    init_item_tables();
    set_up_terminal();
    build_level();
    start_standing_timers();
    play_game();
}
