// Plays a recording back through the game's own code: the recording
// supplies every key and every outside event at the point where the game
// takes it, and the game's start is made from the recording's header.
#pragma once

#include <cstdint>
#include <string>

#include "persistence/recording_format.h"

// Thrown out of the game when a playback cannot go on: the recording has run
// out (not damaged), has reached the key asked for, is damaged, or does not
// fit what the game does.
struct playback_stop {
    bool damaged;
    std::string reason;
    // The one watching pressed Ctrl-C (never a recorded interrupt).
    bool interrupted = false;
    // The recording ends inside a line, as a full disk leaves it: every
    // whole line was played.
    bool cut = false;
};

struct playback_hooks {
    // Before each input is taken: its recorded delay and the recorded time
    // before it.
    void (*before_input)(uint32_t delay_ms, uint64_t elapsed_ms) = nullptr;
    // The recording has no more whole lines: true once more bytes were
    // added to the reader (a recording followed while it grows).
    bool (*more_bytes)(recording_reader& reader) = nullptr;
};

// From now on the game's input comes from `reader`, whose header has been
// read. The playback stops before the key after `stop_after_keys` (-1: at
// the recording's end). The switch that keeps a playback from writing any
// file is on until end_playback.
void begin_playback(recording_reader& reader, const recording_header& header, const playback_hooks& hooks,
                    int stop_after_keys = -1);
void end_playback();
int playback_keys_played();
uint64_t playback_elapsed_ms();
// After the game has ended: throws playback_stop when keys are left that the
// game never took (other records after its end are the ending's own). True
// when the recording ends inside a line.
bool check_nothing_left_to_play();
// The options the recording holds, put in force where the game settles its
// options before play.
void take_recorded_options();
// Sets the game up as the recording's header says and plays it; only a
// playback_stop or the game's ending leaves it. Curses must be running.
[[noreturn]] void play_recorded_game(const recording_header& header);
// Begins the playback and plays the recorded game through to its ending,
// which must use up the recording. What stopped it short, if anything; the
// playback stays begun, for its figures, until end_playback.
playback_stop play_recording_through(recording_reader& reader, const recording_header& header,
                                     const playback_hooks& hooks, int stop_after_keys = -1);
