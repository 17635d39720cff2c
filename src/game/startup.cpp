/*
 * Takes the program from its command line into play. start_game first tries the requests that need
 * no new game, such as a replay or the score list, then settles modes, paths, options and name,
 * and goes on to list scores, restore a save or dig a new dungeon. New and restored games both go
 * through set_up_terminal and play_game. Playback calls these same functions, so a change to them
 * changes replays too. The steps share the global game, and later ones rely on what earlier ones
 * put there.
 */
#include "game/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

#include "core/file_paths.h"
#include "core/game_end.h"
#include "core/game_state.h"
#include "core/process_exit.h"
#include "core/random.h"
#include "core/scheduler.h"
#include "core/text.h"
#include "display/key_input.h"
#include "display/message_line.h"
#include "display/prompts.h"
#include "display/screen.h"
#include "display/status_line.h"
#include "dungeon/level_builder.h"
#include "dungeon/level_map.h"
#include "dungeon/view.h"
#include "effects/timed_effects.h"
#include "game/command_line_help.h"
#include "game/command_loop.h"
#include "game/playback.h"
#include "game/replay_command.h"
#include "game/score_list_command.h"
#include "game/timer_routines.h"
#include "items/item_generation.h"
#include "monsters/pursuit.h"
#include "persistence/endings.h"
#include "persistence/options.h"
#include "persistence/recorder.h"
#include "persistence/save_blocks.h"
#include "persistence/save_game.h"
#include "persistence/scramble.h"
#include "persistence/score_list.h"
#include "platform/hosted_mode.h"
#include "platform/platform_services.h"
#include "platform/playback_switch.h"
#include "platform/signals.h"
#include "wizard/password_hash.h"

// Reads an optional sign and digits, stopping at the first other character; no digits give 0. The
// sum is unsigned so that a long number wraps instead of overflowing a signed type: 4294967297
// gives 1.
int32_t parse_seed(const char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    uint32_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + static_cast<uint32_t>(*text - '0');
    return static_cast<int32_t>(negative ? 0u - value : value);
}

void keep_printable_name(const char* source) { copy_printable(game.player_name, source, 50); }

namespace {

void ask_name_on_console() {
    std::printf("Grolt's Name? ");
    std::fflush(stdout);
    char line[NAME_SIZE] = {};
    if (std::fgets(line, 79, stdin) == nullptr) line[0] = '\0';
    // Cuts the name at its first control character. The newline that fgets keeps is code 10, so it
    // goes the same way.
    for (int i = 0; line[i] != '\0'; ++i) {
        unsigned char ch = static_cast<unsigned char>(line[i]);
        if (ch < 32 || ch > 127) {
            line[i] = '\0';
            break;
        }
    }
    // An empty line, or end of input, leaves the default name.
    copy_text(game.player_name, line[0] != '\0' ? line : "Grolt", NAME_SIZE);
}

// A size equal to the need passes. Curses is ended before printing, so the message lands on the
// ordinary screen.
void refuse_when_too_small(int have, int need, const char* what) {
    if (have >= need) return;
    end_curses();
    std::printf("\n\nSorry, but your terminal window has too few %s.\n", what);
    std::printf("Your terminal has %d %s, needs %d.\n", have, what, need);
    end_process(1);
}

// Checked before curses starts and before any file is written, so that a
// redirected or dumb terminal neither gets escape sequences nor leaves a save
// of a game nobody played.
void refuse_unusable_terminal() {
    const char* reason = terminal_refusal();
    if (reason == nullptr) return;
    std::fprintf(stderr, "grolt: %s\n", reason);
    end_process(1);
}

void check_terminal_size() {
    refuse_when_too_small(terminal_cols(), 70, "columns");
    refuse_when_too_small(terminal_lines(), 22, "lines");
}

void ask_name_on_screen() {
    put_text(23, 2, "Grolt's Name? ");
    refresh_window();
    read_screen_line(game.player_name, NAME_SIZE - 1, true);
    if (game.player_name[0] == '\0') copy_text(game.player_name, "Varude", NAME_SIZE);
}

}  // namespace

// Called for new games, live or played back, and not on the way into a restored one.
void start_standing_timers() {
    start_daemon(healing_daemon, 0, spread(PHASE_AFTER));
    start_fuse(wanderer_wait, 0, spread(70), spread(PHASE_AFTER));
    start_daemon(hunger_daemon, 0, spread(PHASE_AFTER));
    start_daemon(move_monsters, 0, spread(PHASE_AFTER));
}

// Must come before the replay branch in start_game: replay_command does not return, and a replayed
// game needs these callbacks as well.
void connect_hooks() {
    on_more_pause([] { refresh_view(false); });
    on_game_end(death, winner);
    on_routine_numbers({routine_number, routine_of_number, unnumbered_routine});
}

void start_game(int argc, char** argv) {
    connect_hooks();
    if (argc >= 2 && std::strcmp(argv[1], "--replay") == 0) replay_command(argc, argv);
    if (argc == 2) answer_information_request(argv[1]);
    answer_score_list_request(argc, argv);
    if (const char* refusal = settle_hosted_mode()) {
        std::fprintf(stderr, "grolt: %s\n", refusal);
        end_process(1);
    }
    if (hosted_mode()) ignore_stop_signals();
    game.player_name[0] = '\0';
    settle_scramble_key();
    std::snprintf(options_file_path, sizeof options_file_path, "%s/%s", options_file_folder(), OPTIONS_FILE_NAME);
    // Reads from the path built just above, after the name was cleared, so a name set by the
    // options is kept.
    read_options_file();

    // The name is shown on the screen, so no control sequence in it may reach
    // the terminal.
    if (argc >= 4 && (std::strcmp(argv[1], "-u") == 0 || std::strcmp(argv[1], "-n") == 0))
        copy_printable_text(game.player_name, argv[2], NAME_SIZE);
    end_on_fatal_signals(restore_terminal_from_handler);
    on_quit_key(quit_game);
    on_lost_keyboard(emergency_save);

    // A lone empty argument asks too: a wrong password then leaves it to be
    // taken as the name of a save file. A hosted game asks nothing and goes
    // on as after a wrong password.
    if (argc >= 2 && argv[1][0] == '\0' && !hosted_mode()) {
        const char* typed = read_password("Wizard's password: ");
        if (typed != nullptr && wizard_password_matches(typed)) {
            game.player.creature.flags |= CR_DETECTS_MONSTERS;
            game.wizard_mode = true;
            // Drops the empty argument by moving the program's name into its slot and stepping
            // argv forward. The arguments "grolt", "", "-s" become "grolt", "-s" with argc 2, so
            // the tests below see an ordinary command line.
            argv[1] = argv[0];
            ++argv;
            --argc;
        }
    }

    // The -s listing is exempt, so its output can be redirected.
    if (!(argc == 2 && std::strcmp(argv[1], "-s") == 0)) refuse_unusable_terminal();
    settle_home_folder();
    // play_game parses GROLTOPTS again; this first pass is for the steps before play, such as the
    // name and the restore path.
    if (const char* options = std::getenv("GROLTOPTS")) parse_options(options);
    remember_restore_path();
    // The account's name is the last resort, used when nothing above has set one.
    if (game.player_name[0] == '\0') keep_printable_name(user_name(current_user_id()));
    if (game.fruit_name[0] == '\0') copy_text(game.fruit_name, "slime-mold", NAME_SIZE);
    open_score_file(!(argc == 2 && std::strcmp(argv[1], "-s") == 0));

    if (argc == 2 && std::strcmp(argv[1], "-s") == 0) {
        game.score_disabled = true;
        score(0, ENDING_LIST_ONLY, 0);
        end_process(0);
    }
    // A lone argument that was not handled above is the path of a save, with -r standing for
    // save_file_path. Control gets past the resume only when the restore failed, hence status 1.
    if (argc == 2) {
        const char* path = std::strcmp(argv[1], "-r") == 0 ? save_file_path : argv[1];
        refuse_restore_outside_folder(path);
        if (restore_game(path)) resume_restored_game();
        end_curses();
        end_process(1);
    }
    if (std::strcmp(game.player_name, "?") == 0) ask_name_on_console();

    game.score_disabled = game.wizard_mode;
    // A chosen dungeon is never scored. Otherwise the process id is added to the time, so two
    // games started in the same second get different dungeons.
    if (const char* seed = std::getenv("SEED")) {
        game.dungeon_number = parse_seed(seed);
        game.score_disabled = true;
        game.dungeon_chosen = true;
    } else {
        game.dungeon_number = static_cast<int32_t>(std::time(nullptr) + getpid());
    }
    if (game.wizard_mode)
        std::printf("Hello %s, welcome to dungeon #%d", game.player_name, game.dungeon_number);
    else
        std::printf("Hello %s, just a moment while I dig the dungeon...", game.player_name);
    // The greeting has no newline, so without the flush it could sit in the buffer throughout the
    // pause.
    std::fflush(stdout);
    pause_ms(3000);

    // Seeded before the player and the items are set up, so that what they draw follows from the
    // dungeon number. play_recorded_game relies on this to rebuild the same start.
    game.rng_seed = game.dungeon_number;
    init_player();
    init_item_tables();
    // From here an interrupt must leave the terminal as it was found.
    set_interrupt_mode(interrupt_mode::ends_program);
    start_curses();
    check_terminal_size();
    if (game.player_name[0] == '\0' || std::strcmp(game.player_name, "dosuser") == 0) ask_name_on_screen();

    set_up_terminal();
    prepare_recording();
    build_level();
    start_standing_timers();
    play_game();
}

// Shared by new, restored and replayed games, with curses already running. For a replay,
// play_recorded_game has set the screen size beforehand.
void set_up_terminal() {
    // A playback keeps the recorded size, in a terminal that may be larger.
    if (!playback_running()) set_screen_size(terminal_lines(), terminal_cols());
    attach_game_signals({quit_game, quiet_exit, emergency_save, restore_terminal_from_handler});
    set_cbreak_noecho();
    create_overlay_window();
    enable_keypad();
}

// Outside the hosted mode every path is accepted. In it, the verdict on the path picks a row of
// name_verdict_rows: one without a refusal text lets the restore go on, any other ends the process
// with status 1.
void refuse_restore_outside_folder(const char* path) {
    if (!hosted_mode()) return;
    const char* refusal = name_verdict_rows[static_cast<std::size_t>(live_name_verdict(path))].refusal;
    if (refusal == nullptr) return;
    char shown[SAVE_PATH_SIZE];
    copy_printable_text(shown, path, sizeof shown);
    std::fprintf(stderr, "grolt: %s: %s\n", shown, refusal);
    end_process(1);
}

// start_game calls this before parsing GROLTOPTS, so these defaults cannot overwrite what the
// options set.
void settle_home_folder() {
    set_home_folder(home_folder_text());
    set_save_file_path(home_folder_path());
}

void resume_restored_game() {
    set_up_terminal();
    // Nothing the terminal shows now belongs to the restored game, so the whole window is marked
    // for repainting.
    touch_window();
    clear_on_next_refresh();
    show_message("file name: %s", shown_path(save_file_path).c_str());
    update_status_line();
    play_game(true);
}

void play_game(bool resumed) {
    char name_copy[NAME_SIZE];
    // Kept because parsing GROLTOPTS again below can bring back a name of "?" after the player has
    // already answered the question.
    copy_text(name_copy, game.player_name, NAME_SIZE);
    // The viewer's line speed and GROLTOPTS must not touch a playback, as other options could make
    // the game ask for other inputs than were recorded.
    if (playback_running()) {
        take_recorded_options();
    } else {
        if (line_speed() < 1200) {
            game.terse = true;
            game.jump = true;
        }
        // Parsed after the slow-line settings, so what the player asks for wins over them.
        if (const char* options = std::getenv("GROLTOPTS")) {
            parse_options(options);
            if (std::strcmp(game.player_name, "?") == 0) copy_text(game.player_name, name_copy, NAME_SIZE);
        }
        // Starts once the options are settled, the same point at which a playback puts the
        // recorded ones in force.
        start_recording(resumed);
    }
    game.previous_pos = game.player.creature.location;
    game.previous_room = room_at(game.player.creature.location);
    if (resumed) resume_turn();
    while (game.game_running) run_command();
    // Reached when game_running turns false, so play ends here instead of returning to the caller.
    fatal_exit("Ok, if you want to exit that badly, I'll have to allow it\n");
}

// Asks before quitting, from the key or from a signal, which passes a number above 0. Only a
// lower-case y quits; any other key puts back the cursor and the pending message, and the game
// goes on.
void quit_game(int signal_number) {
    if (signal_number > 0) msg_column = 0;
    int row = cursor_row();
    int col = cursor_col();
    // Set aside before the question is shown, which would otherwise take its place.
    held_message pending = take_pending_message();
    show_message("really quit?");
    if (read_key() == 'y') quit_ending();
    show_message("");
    update_status_line();
    move_cursor(row, col);
    refresh_window();
    msg_column = 0;
    // A refused quit also drops what is left of a repeated command.
    game.repeat_count = 0;
    put_back_pending_message(pending);
}

// Leaves without a question and with status 0. The cursor goes to the start of the last line
// first, so that whatever prints next comes below the game's screen.
void quiet_exit(int) {
    move_cursor(0, screen_cols() - 1);
    move_cursor(screen_lines() - 1, 0);
    refresh_window();
    end_curses();
    std::printf("\n");
    end_process(0);
}
