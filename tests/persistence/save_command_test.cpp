// The save command's dialogue, a save that cannot be written, the emergency
// save and the restore's own checks.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "core/entity_list.h"
#include "core/file_paths.h"
#include "core/text.h"
#include "core/game_state.h"
#include "core/scheduler.h"
#include "display/message_line.h"
#include "display/screen.h"
#include "game/startup.h"
#include "items/potions.h"
#include "persistence/save_game.h"
#include "persistence/save_test_support.h"
#include "support/game_fixture.h"

namespace {

// Plays scripted keys into the save command, then checks the message line, the global
// save_file_path and the files left on disk. Other tests write a save directly or through the
// emergency save and restore it into a wiped game, often on a terminal of another size. Those
// restores keep one order: close the terminal, reset the game state, open the terminal, restore.
// The bytes defined here pose as an older save, so a test can tell whether a file was replaced.
const std::vector<uint8_t> OLD_SAVE = {'o', 'l', 'd', ' ', 's', 'a', 'v', 'e'};

// Each test starts from a game in dungeon 5 with two keys already played, so there is a real level
// and a used state to save.
class save_command_test : public save_fixture {
protected:
    void SetUp() override {
        save_fixture::SetUp();
        start_new_game(5);
        play("ll");
    }

    // Runs the command with the keys; the result, or nothing when the keys
    // ran out first.
    std::optional<bool> save_with_keys(const std::string& keys) {
        // Filled in when save_command returns: true for a saved game, false when the player gave
        // up. If the keys run out, the command is abandoned before the assignment and the value
        // stays empty, which tells a dialogue still waiting from one that ended.
        std::optional<bool> saved;
        run_with_keys(keys, [&] { saved = save_command(); });
        return saved;
    }

    // A dialogue cut short by the keys leaves its message half shown.
    void forget_messages() {
        reset_message_line();
        msg_column = 0;
        show_message("");
    }

    // Wipes the running game before the restore, so what a test finds afterwards came out of the
    // file. An ending of the process counts as a refusal, and standard output is swallowed. Error
    // output is not, so a test that cares about it has to capture it.
    bool restores(const std::string& path) {
        terminal.close();
        reset_game_state();
        terminal.open();
        standard_output_capture quiet;
        try {
            return restore_game(path.c_str());
        } catch (const process_ending&) {
            return false;
        }
    }

};

// Each row is a separate run of the dialogue. An empty result means the keys ran out at a
// question, and the message column then shows which question it was.
TEST_F(save_command_test, the_dialogue_offers_asks_and_writes) {
    struct dialogue {
        const char* name;
        bool old_file;
        std::string keys;
        std::optional<bool> saved;
        std::string message;  // the message line when the keys ran out
    };
    std::string other = folder.file("other.sav");
    for (const dialogue& d : {
             dialogue{"yes writes", false, "y", true, "Save file (" + target + ")?"},
             dialogue{"escape writes nothing", false, "\x1b", false, ""},
             dialogue{"anything else asks again", false, "x", std::nullopt, "Save file (" + target + ")?"},
             dialogue{"a yes after another key", false, "x,y", true, "Save file (" + target + ")?"},
             dialogue{"a no after another key", false, "xn", std::nullopt, "File name:"},
             // The overwrite question is not shown again: its reminder stays.
             dialogue{"another key at the overwrite question", true, "yx", std::nullopt, "Please answer Y or N"},
             dialogue{"no asks for a name", false, "n", std::nullopt, "File name:"},
             dialogue{"a typed name", false, "n" + other + "\n", true, "File name: " + other},
             dialogue{"escape at the name", false, "n\x1b", false, ""},
             dialogue{"an old file is asked about", true, "y", std::nullopt,
                      "File exists.  Do you wish to overwrite it?"},
             dialogue{"overwriting", true, "yy", true, "File name: " + target},
             // No goes back to offering the save file, not to the name.
             dialogue{"not overwriting", true, "yn", std::nullopt, "Save file (" + target + ")?"},
             dialogue{"escape at the overwrite question", true, "y\x1b", false, ""},
         }) {
        SCOPED_TRACE(d.name);
        std::filesystem::remove(target);
        std::filesystem::remove(other);
        // A save under a typed name changes this global, so it is put back to the target before
        // each row.
        std::snprintf(save_file_path, sizeof save_file_path, "%s", target.c_str());
        if (d.old_file) write_file(target, OLD_SAVE);
        EXPECT_EQ(save_with_keys(d.keys), d.saved);
        EXPECT_EQ(message_line(), d.message);
        // Empty and false both compare unequal to true, so an unanswered question and an escape
        // equally count as nothing written.
        bool wrote = d.saved == true;
        std::string written = d.keys.find(other) != std::string::npos ? other : target;
        // Existence alone would not do: in the rows with an old file it is there from the start,
        // so its contents must differ from the old ones too.
        EXPECT_EQ(std::filesystem::exists(written) && read_file(written) != OLD_SAVE, wrote);
        if (wrote) {
            EXPECT_EQ(std::string(save_file_path), written);
        }
        forget_messages();
    }
}

// The signal for crossing the size limit is ignored because it would otherwise end the process;
// ignored, it lets the write fail with an error the game can show.
TEST_F(save_command_test, a_failed_write_is_told_and_keeps_the_older_save) {
    // A write larger than the process may make fails as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    struct failure {
        const char* name;
        std::string path;
        std::string keys;
        std::string error;
        bool size_limit;
    };
    // The second row uses the existing target file as if it were a folder. The third needs a
    // second y, since its target exists and the overwrite question comes first.
    for (const failure& f : {
             failure{"folder missing", folder.file("gone/grolt52.sav"), "y", "No such file or directory", false},
             failure{"folder is a file", target + "/x.sav", "y", "Not a directory", false},
             failure{"disk full", target, "yy", "File too large", true},
         }) {
        SCOPED_TRACE(f.name);
        write_file(target, OLD_SAVE);
        std::snprintf(save_file_path, sizeof save_file_path, "%s", f.path.c_str());
        struct rlimit before {};
        getrlimit(RLIMIT_FSIZE, &before);
        if (f.size_limit) {
            struct rlimit small = before;
            // Lowering the soft limit alone leaves the hard one in place, so the process may raise
            // it again below.
            small.rlim_cur = 4096;
            setrlimit(RLIMIT_FSIZE, &small);
        }
        // The error stays until a key is pressed; then a new name is asked
        // for, and Escape there goes back to the game.
        EXPECT_EQ(save_with_keys(f.keys), std::nullopt);
        EXPECT_EQ(message_line(), f.error + "--More--");
        forget_messages();
        // The whole dialogue is run a second time and fails again; the added space dismisses the
        // error and the escape leaves the question for a name.
        EXPECT_EQ(save_with_keys(f.keys + " \x1b"), false);
        // The limit covers the whole process, so it is lifted as soon as the failing saves are
        // done.
        setrlimit(RLIMIT_FSIZE, &before);
        // The older save must come through both failed attempts byte for byte, which is why it is
        // written anew at the top of each row.
        EXPECT_EQ(read_file(target), OLD_SAVE);
        EXPECT_FALSE(std::filesystem::exists(f.path + ".saving")) << "no half-written file is left";
        forget_messages();
    }
}

TEST_F(save_command_test, the_question_shows_a_long_path_by_its_end_and_fits_the_line) {
    const std::string long_folder = "/home/" + std::string(60, 'f') + "/games/";
    struct case_row {
        int cols;
        std::string path;
        std::string question;
    };
    // The question may fill the width less 2. At 70 columns that is 68; "Save file (" and ")?"
    // take 13, leaving 55 for the path, or "..." and its last 52 characters. At 80 columns it is
    // 62 characters. The long path has 73 + 11 = 84, so its tail starts at 84 - 52 = 32. The last
    // row's slash and 54 letters make exactly 55 and stay whole.
    for (const case_row& c : {
             case_row{70, "/home/ede/grolt52.sav", "Save file (/home/ede/grolt52.sav)?"},
             case_row{70, long_folder + "grolt52.sav",
                      "Save file (..." + (long_folder + "grolt52.sav").substr(long_folder.size() + 11 - 52) + ")?"},
             case_row{80, long_folder + "grolt52.sav",
                      "Save file (..." + (long_folder + "grolt52.sav").substr(long_folder.size() + 11 - 62) + ")?"},
             // A path that just fits is shown whole.
             case_row{70, "/" + std::string(54, 'p'), "Save file (/" + std::string(54, 'p') + ")?"},
         }) {
        SCOPED_TRACE(c.path);
        terminal.close();
        terminal.open(22, c.cols);
        std::snprintf(save_file_path, sizeof save_file_path, "%s", c.path.c_str());
        EXPECT_EQ(save_with_keys(""), std::nullopt);
        EXPECT_EQ(message_line(), c.question);
        EXPECT_LE(message_line().size(), static_cast<std::size_t>(c.cols - 2));
        forget_messages();
    }
}

TEST_F(save_command_test, an_empty_name_fails_and_asks_again) {
    // With no path to offer, the command goes straight to asking for a name, so the first newline
    // already enters an empty one.
    save_file_path[0] = '\0';
    EXPECT_EQ(save_with_keys("\n"), std::nullopt);
    EXPECT_EQ(message_line(), "No such file or directory--More--");
    forget_messages();
    // The space dismisses the error, after which the name is asked for again instead of the save
    // being given up.
    EXPECT_EQ(save_with_keys("\n "), std::nullopt);
    EXPECT_EQ(message_line(), "File name:");
}

TEST_F(save_command_test, the_emergency_save_writes_a_game_that_restores) {
    // Noted before the save, because the restore wipes the running game. The seed is compared so
    // that the restored game goes on with the same random numbers.
    map_pos where = game.player.creature.location;
    int32_t seed = game.rng_seed;
    testing::internal::CaptureStderr();
    try {
        emergency_save(0);
    } catch (const process_ending& ending) {
        // The status is 1 even though the save succeeded.
        EXPECT_EQ(ending.status, 1);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Saved to " + target + ". Continue with: grolt " + target + "\n");
    ASSERT_TRUE(restores(target));
    EXPECT_EQ(game.player.creature.location, where);
    EXPECT_EQ(game.rng_seed, seed);
}

TEST_F(save_command_test, an_emergency_save_ends_saying_so_only_when_its_write_failed) {
    struct lost_case { const char* path; const char* said; };
    // With no path there is nothing to write to and nothing is said; with a path in a folder that
    // does not exist the failure is told. Both end with status 1.
    for (const lost_case& c : {lost_case{"", ""}, lost_case{"gone/grolt52.sav", "The game could not be saved.\n"}}) {
        SCOPED_TRACE(c.path);
        // The temporary string from folder.file lives until the end of this full expression, so
        // its characters are still there while they are copied.
        copy_text(save_file_path, c.path[0] == '\0' ? "" : folder.file(c.path).c_str(), SAVE_PATH_SIZE);
        // Stays empty if emergency_save returns instead of ending the process, and the comparison
        // with 1 then fails.
        std::optional<int> status;
        testing::internal::CaptureStderr();
        try {
            emergency_save(0);
        } catch (const process_ending& ending) {
            status = ending.status;
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
        EXPECT_EQ(status, 1);
        // Neither a save nor a partly written file may be left behind.
        EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    }
}

TEST_F(save_command_test, a_linked_file_is_refused_unless_a_wizard_restores_it) {
    ASSERT_TRUE(write_save_file(target.c_str()));
    std::string second = folder.file("second.sav");
    // A hard link gives the save a second name, by which a player could keep a copy of a file that
    // a restore removes.
    ASSERT_EQ(link(target.c_str(), second.c_str()), 0);
    EXPECT_FALSE(restores(target));
    EXPECT_TRUE(std::filesystem::exists(target));

    terminal.close();
    reset_game_state();
    terminal.open();
    // Set after the reset and right before the restore, which is why the steps of restores() are
    // spelled out here.
    game.wizard_mode = true;
    standard_output_capture quiet;
    EXPECT_TRUE(restore_game(target.c_str()));
    // Whether the file goes depends on the game inside it, not on who restores it: the saved game
    // was an ordinary one, so its file is removed.
    EXPECT_FALSE(std::filesystem::exists(target)) << "the game restored was no wizard's";
}

TEST_F(save_command_test, a_wizard_game_keeps_its_file) {
    game.wizard_mode = true;
    ASSERT_TRUE(write_save_file(target.c_str()));
    EXPECT_TRUE(restores(target));
    // The state was reset in between, so the flag can only have come from the file.
    EXPECT_TRUE(game.wizard_mode);
    EXPECT_TRUE(std::filesystem::exists(target));
}

TEST_F(save_command_test, a_smaller_screen_is_refused) {
    ASSERT_TRUE(write_save_file(target.c_str()));
    terminal.close();
    reset_game_state();
    // Two lines fewer than the 24 the game was saved with; the refusal must leave the file for a
    // later try on a larger screen.
    terminal.open(22, 80);
    standard_output_capture captured;
    EXPECT_FALSE(restore_game(target.c_str()));
    EXPECT_EQ(captured.text(),
              "Sorry, original game was played on a screen with 24 lines.\n"
              "Current screen only has 22 lines. Unable to restore game\n");
    EXPECT_TRUE(std::filesystem::exists(target));
}

// A terminal larger than the game uses saves only the area in use, so the
// game restores on any terminal as large as that area.
TEST_F(save_command_test, a_game_from_a_large_terminal_restores_on_the_largest_screen_used) {
    terminal.close();
    terminal.open(40, 100);
    // The game is begun again after the terminal has grown, so that it is laid out for the large
    // screen before it is saved.
    reset_game_state();
    start_new_game(5);
    play("ll");
    std::string screen = terminal.screen();
    ASSERT_TRUE(write_save_file(target.c_str()));
    terminal.close();
    reset_game_state();
    terminal.open(32, 80);
    standard_output_capture quiet;
    ASSERT_TRUE(restore_game(target.c_str()));
    std::string restored = terminal.screen();
    // Both screens are compared from the first newline on, which leaves out the top row, where the
    // messages differ.
    EXPECT_EQ(restored.substr(restored.find('\n')), screen.substr(screen.find('\n')));
}

TEST_F(save_command_test, a_game_from_a_smaller_screen_leaves_no_old_status_line) {
    terminal.close();
    terminal.open(22, 70);
    reset_game_state();
    start_new_game(5);
    play("ll");
    ASSERT_NE(terminal.row(21).find("Level: 1"), std::string::npos);
    ASSERT_TRUE(write_save_file(target.c_str()));
    terminal.close();
    reset_game_state();
    terminal.open(24, 80);
    standard_output_capture quiet;
    ASSERT_TRUE(restore_game(target.c_str()));
    // Rows count from 0, so row 21 was the bottom of the 22-line screen and held the status line.
    // On 24 lines it must come back blank over the full width of 80.
    EXPECT_EQ(terminal.row(21), std::string(80, ' '));
}

// A signal may come while a list is being changed; a list that does not end
// is no save, and writing it must neither hang nor replace an older save.
TEST_F(save_command_test, a_list_that_does_not_end_is_not_saved) {
    write_file(target, OLD_SAVE);
    entity* first = new_entity();
    entity* second = new_entity();
    list_attach(game.level_items, first);
    list_attach(game.level_items, second);
    // Two entities were attached, so the head surely has a next one to bend.
    entity* end = game.level_items->next;
    entity* rest = end->next;
    // Pointing back at the head makes a ring, which a plain walk along the list would follow for
    // ever.
    end->next = game.level_items;
    EXPECT_FALSE(write_save_file(target.c_str()));
    // The ring is opened again with the remembered rest, so that later walks over the list come to
    // an end.
    end->next = rest;
    EXPECT_EQ(read_file(target), OLD_SAVE);
}

// The options of the environment win over those the game was saved with.
TEST_F(save_command_test, a_restored_game_takes_the_options_of_the_environment_again) {
    game.terse = false;
    std::snprintf(game.fruit_name, NAME_SIZE, "%s", "mango");
    ASSERT_TRUE(write_save_file(target.c_str()));
    terminal.close();
    reset_game_state();
    terminal.open();
    // Set after the save and before the restore, with both values opposed to the saved ones: terse
    // on against off, kiwi against mango.
    setenv("GROLTOPTS", "terse,fruit=kiwi", 1);
    std::optional<int> ended;
    {
        standard_output_capture quiet;
        ASSERT_TRUE(restore_game(target.c_str()));
        // Without keys the resumed game runs up to its first wait for input and stops there, so no
        // value comes back.
        ended = run_with_keys("", [] { resume_restored_game(); });
    }
    unsetenv("GROLTOPTS");
    EXPECT_FALSE(ended.has_value());
    EXPECT_TRUE(game.terse);
    EXPECT_STREQ(game.fruit_name, "kiwi");
    EXPECT_EQ(message_line(), "File name: " + target);
}

TEST_F(save_command_test, sensing_monsters_still_ends_after_a_restore) {
    game.player.creature.flags |= CR_DETECTS_MONSTERS;
    // The flag and the fuse that clears it are saved separately; if the fuse were lost, the
    // sensing would never wear off.
    start_fuse(monster_detection_fuse, 1, 2, PHASE_AFTER);
    ASSERT_TRUE(write_save_file(target.c_str()));
    ASSERT_TRUE(restores(target));
    // Had the flag not survived the restore, the final check would pass without the fuse having
    // done anything.
    ASSERT_TRUE(game.player.creature.flags & CR_DETECTS_MONSTERS);
    run_fuses(PHASE_AFTER);
    run_fuses(PHASE_AFTER);
    EXPECT_FALSE(game.player.creature.flags & CR_DETECTS_MONSTERS);
}

TEST_F(save_command_test, a_missing_file_is_refused_and_its_name_shown_without_control_bytes) {
    testing::internal::CaptureStderr();
    bool restored = restores(folder.file("no\x1b[2Jthing.sav"));
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(restored);
    EXPECT_EQ(said.find('\x1b'), std::string::npos) << said;
    // Just the escape byte is dropped from the name; the harmless "[2J" after it stays visible.
    EXPECT_NE(said.find("no[2Jthing.sav: No such file or directory"), std::string::npos) << said;
}

}  // namespace
