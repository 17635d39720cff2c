/*
 * Checks the ways options get their values: an options string, the scrambled options file and the
 * editing screen. Each test starts from the same fixed values, changes some by one of these ways
 * and compares the full set through expect_values, so an option that changes by accident shows up
 * too. The paths and the home folder are globals, which the fixture points at test values and puts
 * back afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/file_paths.h"
#include "core/game_state.h"
#include "core/text.h"
#include "display/message_line.h"
#include "items/item_test_support.h"
#include "persistence/options.h"
#include "persistence/scramble.h"
#include "persistence/working_folder.h"
#include "support/game_fixture.h"

namespace {

// The switches stand in the order of the options file and of the editing screen. The tests fill
// this struct by position, so a new member has to be added at the matching place in each brace
// list.
struct option_values {
    bool terse, flush, jump, step, askme, passgo;
    std::string name, fruit, file;
};

// The texts are copied into strings, so a snapshot does not change when the game's buffers do.
option_values current_values() {
    return {game.terse, game.flush, game.jump, game.step, game.askme, game.passgo,
            game.player_name, game.fruit_name, save_file_path};
}

// EXPECT rather than ASSERT, so one run reports each field that differs; "what" names the case in
// the message.
void expect_values(const option_values& want, const char* what) {
    option_values have = current_values();
    EXPECT_EQ(have.terse, want.terse) << what;
    EXPECT_EQ(have.flush, want.flush) << what;
    EXPECT_EQ(have.jump, want.jump) << what;
    EXPECT_EQ(have.step, want.step) << what;
    EXPECT_EQ(have.askme, want.askme) << what;
    EXPECT_EQ(have.passgo, want.passgo) << what;
    EXPECT_EQ(have.name, want.name) << what;
    EXPECT_EQ(have.fruit, want.fruit) << what;
    EXPECT_EQ(have.file, want.file) << what;
}

class options_test : public game_fixture {
protected:
    void SetUp() override {
        game_fixture::SetUp();
        // The old values must be taken before start_values overwrites the save path and the home
        // folder.
        kept_save_path_ = save_file_path;
        kept_options_path_ = options_file_path;
        kept_home_ = home_folder_path();
        start_values();
        // From here on the options file lies in the test's own folder, so a player's real settings
        // are neither read nor overwritten.
        copy_text(options_file_path, folder.path("grolt52.cfg").c_str(), OPTIONS_PATH_SIZE);
    }
    void TearDown() override {
        // These globals would otherwise carry over into whatever test runs next in the same
        // process.
        copy_text(save_file_path, kept_save_path_.c_str(), SAVE_PATH_SIZE);
        copy_text(options_file_path, kept_options_path_.c_str(), OPTIONS_PATH_SIZE);
        set_home_folder(kept_home_.c_str());
        game_fixture::TearDown();
    }
    // Can be called again in the middle of a test: it leaves options_file_path alone, so a file
    // saved earlier can still be read afterwards.
    static void start_values() {
        reset_game_state();
        std::strcpy(game.player_name, "Ede");
        std::strcpy(game.fruit_name, "slime-mold");
        copy_text(save_file_path, "/home/ede/grolt52.sav", SAVE_PATH_SIZE);
        set_home_folder("/home/ede/");
    }
    std::vector<uint8_t> options_file_bytes() const {
        std::ifstream in(folder.path("grolt52.cfg"), std::ios::binary);
        // The empty braces make the end-of-stream iterator. A file that does not open gives an
        // empty vector, which the size check in the caller catches.
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    working_folder folder;

private:
    std::string kept_save_path_;
    std::string kept_options_path_;
    std::string kept_home_;
};

TEST_F(options_test, options_strings_set_what_their_words_name) {
    const std::string save = "/home/ede/grolt52.sav";
    struct parse_case {
        const char* text;
        option_values want;
    };
    // Names may be shortened, and the first match in option order wins: "f" is flush rather than
    // fruit or file, and the empty name in "=x" is terse. A switch ignores its value, so
    // "terse=false" turns it on. A text value runs to the next comma, which is why the long fruit
    // name ends after "characters" and "name=name=terse" keeps its second equals sign; but a comma
    // right after "name=" belongs to the value. Control characters are dropped. The literal "\x01"
    // "C" is split because C is a hex digit and would join the escape.
    const parse_case cases[] = {
        {"ter", {true, false, false, false, false, false, "Ede", "slime-mold", save}},
        {"terse,noterse", {false, false, false, false, false, false, "Ede", "slime-mold", save}},
        {"terse=false", {true, false, false, false, false, false, "Ede", "slime-mold", save}},
        {"f=x", {false, true, false, false, false, false, "Ede", "slime-mold", save}},
        {"name=Bob,fruit=kiwi", {false, false, false, false, false, false, "Bob", "kiwi", save}},
        {"name==Bob", {false, false, false, false, false, false, "Bob", "slime-mold", save}},
        {"file=~/game.sav", {false, false, false, false, false, false, "Ede", "slime-mold", "/home/ede/game.sav"}},
        {"fruit=~//x,jump", {false, false, true, false, false, false, "Ede", "/home/ede/x", save}},
        {"=x", {true, false, false, false, false, false, "Ede", "slime-mold", save}},
        {"nopass,step askme", {false, false, false, true, true, false, "Ede", "slime-mold", save}},
        {"passgo,nopassgo,passgo", {false, false, false, false, false, true, "Ede", "slime-mold", save}},
        {"name=,x", {false, false, false, false, false, false, ",x", "slime-mold", save}},
        {"name", {false, false, false, false, false, false, "Ede", "slime-mold", save}},
        {"name=", {false, false, false, false, false, false, "Ede", "slime-mold", save}},
        {"name=A\tB\x01" "C", {false, false, false, false, false, false, "ABC", "slime-mold", save}},
        {"zebra,fruit=fig", {false, false, false, false, false, false, "Ede", "fig", save}},
        {"fruit=a name of more than fifty characters, far more than that",
         {false, false, false, false, false, false, "Ede", "a name of more than fifty characters", save}},
        {"name=name=terse", {false, false, false, false, false, false, "name=terse", "slime-mold", save}},
        // A bare "no" is no switch's name: terse stays on.
        {"terse,jump=no", {true, false, true, false, false, false, "Ede", "slime-mold", save}},
        {"terse,no", {true, false, false, false, false, false, "Ede", "slime-mold", save}},
        {"jump,step,terse,noj", {true, false, false, true, false, false, "Ede", "slime-mold", save}},
    };
    // An option the string does not mention keeps its value, so without a reset each case would
    // inherit the one before.
    for (const parse_case& c : cases) {
        start_values();
        parse_options(c.text);
        expect_values(c.want, c.text);
    }
}

TEST_F(options_test, a_value_longer_than_its_field_is_cut_to_fit) {
    // The home folder is 202 characters long. With "me" added it overflows the name field, which
    // keeps NAME_SIZE - 1 of them and the terminator; the save path has room for the full 207.
    std::string home = "/" + std::string(200, 'h') + "/";
    set_home_folder(home.c_str());
    parse_options("name=~/me,file=~/g.sav");
    EXPECT_EQ(std::string(game.player_name), home.substr(0, NAME_SIZE - 1));
    EXPECT_EQ(std::string(save_file_path), home + "g.sav");
}

TEST_F(options_test, the_options_file_brings_a_new_game_the_same_values) {
    game.terse = true;
    game.step = true;
    game.passgo = true;
    std::strcpy(game.fruit_name, "kiwi");
    save_options_file();
    EXPECT_EQ(message_line(), "You save the current options in a file");
    // The layout seen here: six switches of one byte each, then the name in 80 bytes from offset 6
    // and the fruit in 80 bytes from offset 86.
    std::vector<uint8_t> bytes = options_file_bytes();
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(OPTIONS_FILE_SIZE));
    // Every field is an operation of its own: each flag meets the key's first byte.
    scramble_bytes(&bytes[0], 1);
    // Scrambling a second time restores the plain bytes. The calls have to follow the same field
    // boundaries as the writing did, because the key starts afresh with each field.
    scramble_bytes(&bytes[1], 1);
    scramble_bytes(&bytes[6], 80);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_STREQ(reinterpret_cast<char*>(&bytes[6]), "Ede");

    // Wipes the values so that what is compared below can only have come from the file.
    reset_game_state();
    read_options_file();
    expect_values({true, false, false, true, false, true, "Ede", "kiwi", save_file_path}, "read back");
}

TEST_F(options_test, a_name_beginning_with_a_bang_or_blank_is_saved_empty) {
    for (const char* name : {"!Ede", " Ede"}) {
        std::strcpy(game.player_name, name);
        // Marks the message line as empty, so the second round's message does not have to wait
        // behind the first.
        msg_column = 0;
        save_options_file();
        // Saving empties the name in the running game as well, not just in the file.
        EXPECT_STREQ(game.player_name, "") << name;
        // A different name is put in first, so finding it empty afterwards shows that the file's
        // empty field replaced it.
        std::strcpy(game.player_name, "other");
        read_options_file();
        EXPECT_STREQ(game.player_name, "") << name;
    }
}

TEST_F(options_test, any_byte_but_zero_in_a_switch_reads_as_on) {
    // The name and fruit fields stay zero before scrambling, so they read back as empty texts and
    // replace the fixture's values.
    std::vector<uint8_t> bytes(OPTIONS_FILE_SIZE, 0);
    bytes[0] = 7;
    bytes[5] = 255;
    // Each switch is scrambled by its own call, as the writer does; one call over six bytes would
    // move on through the key.
    for (int field = 0; field < 6; ++field) scramble_bytes(&bytes[field], 1);
    scramble_bytes(&bytes[6], 80);
    scramble_bytes(&bytes[86], 80);
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before it is read.
    std::ofstream(folder.path("grolt52.cfg"), std::ios::binary).write(reinterpret_cast<char*>(bytes.data()), bytes.size());
    read_options_file();
    expect_values({true, false, false, false, false, true, "", "", save_file_path}, "odd bytes");
}

TEST_F(options_test, a_file_that_cannot_be_written_is_not_reported_as_saved) {
    // A full disk: the file opens, the bytes do not go out.
    copy_text(options_file_path, "/dev/full", OPTIONS_PATH_SIZE);
    // On Linux, writes to /dev/full fail for lack of space although opening it succeeds, so the
    // failure shows up only when the data goes out.
    save_options_file();
    EXPECT_EQ(message_line(), "The options file could not be written");
    // A missing settings folder is made, one level deep.
    msg_column = 0;
    std::filesystem::path settings = folder.path("settings");
    copy_text(options_file_path, (settings / "grolt52.cfg").c_str(), OPTIONS_PATH_SIZE);
    save_options_file();
    EXPECT_EQ(message_line(), "You save the current options in a file");
    EXPECT_EQ(std::filesystem::file_size(settings / "grolt52.cfg"), static_cast<std::uintmax_t>(OPTIONS_FILE_SIZE));
    // A deeper path that does not exist: nothing is made and nothing is said.
    msg_column = 0;
    // Blanks the line, so that an empty line after the save means the save said nothing rather
    // than that an old message was cleared.
    show_message("");
    copy_text(options_file_path, folder.path("no/such/grolt52.cfg").c_str(), OPTIONS_PATH_SIZE);
    save_options_file();
    EXPECT_EQ(message_line(), "");
}

TEST_F(options_test, a_short_or_missing_file_sets_only_what_it_holds) {
    // There is no file yet, so the read must leave the starting values as they are.
    read_options_file();
    expect_values({false, false, false, false, false, false, "Ede", "slime-mold", save_file_path}, "missing");
    game.jump = true;
    save_options_file();
    // Keeps the 6 switches and 40 of the name's 80 bytes.
    std::filesystem::resize_file(folder.path("grolt52.cfg"), 6 + 40);
    // Turns jump off again, so its being on below comes from the file. askme is then turned on
    // although it was saved as off, which shows that a stored "off" is applied too.
    start_values();
    game.askme = true;
    std::strcpy(game.player_name, "Keep");
    read_options_file();
    // All six switches were there; the cut name field is not taken.
    expect_values({false, false, true, false, false, false, "Keep", "slime-mold", save_file_path}, "short");
}

TEST_F(options_test, the_screen_lists_every_option_and_edits_them_in_turn) {
    game.flush = true;
    // terse: t; flush: a stray key, then f; jump: Return; step: - goes back
    // to jump, t; step: T; askme, passgo: Return; name: Bob; fruit: Escape.
    std::optional<int> status = run_with_keys("tqf\n-tT\n\nBob\n\x1b", [] { options_screen(); });
    // No exit took place: the keys ran out while the screen was waiting for its space.
    EXPECT_EQ(status, std::nullopt);
    EXPECT_EQ(trimmed(terminal.overlay_row(0)), "Terse output: True");
    EXPECT_EQ(trimmed(terminal.overlay_row(1)), "Flush typeahead during battle: False");
    EXPECT_EQ(trimmed(terminal.overlay_row(2)), "Show position only at end of run: True");
    EXPECT_EQ(trimmed(terminal.overlay_row(3)), "Do inventories one line at a time: True");
    EXPECT_EQ(trimmed(terminal.overlay_row(4)), "Ask me about unidentified things: False");
    EXPECT_EQ(trimmed(terminal.overlay_row(5)), "Follow turnings in passageways: False");
    EXPECT_EQ(trimmed(terminal.overlay_row(6)), "Name: Bob");
    EXPECT_EQ(trimmed(terminal.overlay_row(7)), "Fruit: slime-mold");
    // Editing stopped at the fruit, yet the save file is listed, because the rows are drawn before
    // the editing starts.
    EXPECT_EQ(trimmed(terminal.overlay_row(8)), "Save file: /home/ede/grolt52.sav");
    // Escape ends the editing, but the screen still waits for the space.
    EXPECT_EQ(trimmed(terminal.overlay_row(23)), "--Press space to continue--");
    // The displayed rows and the stored values are checked separately, since either could change
    // without the other.
    expect_values({true, false, true, true, false, false, "Bob", "slime-mold", "/home/ede/grolt52.sav"}, "edited");
}

TEST_F(options_test, going_back_edits_the_previous_option_on_its_own_line) {
    // The six switches kept; "-" from the name back to a switch (passgo: t),
    // then "-" from the fruit and from the file, each back to a text.
    std::optional<int> status =
        run_with_keys("\n\n\n\n\n\n-tAl\n-Bo\nkiwi\n-fig\n\x1b", [] { options_screen(); });
    EXPECT_EQ(status, std::nullopt);
    // The keys in order: six Returns reach the name, "-" returns to passgo and t sets it. "Al" is
    // entered, "-" from the fruit returns to the name and "Bo" replaces it. "kiwi" is entered, "-"
    // from the file returns to the fruit and "fig" replaces it. Escape then ends the editing at
    // the file.
    const char* rows[] = {
        "Terse output: False",
        "Flush typeahead during battle: False",
        "Show position only at end of run: False",
        "Do inventories one line at a time: False",
        "Ask me about unidentified things: False",
        "Follow turnings in passageways: True",
        "Name: Bo",
        "Fruit: fig",
        "Save file: /home/ede/grolt52.sav",
    };
    for (int line = 0; line < OPTION_COUNT; ++line) EXPECT_EQ(trimmed(terminal.overlay_row(line)), rows[line]);
    // The row under the last option is blank: going back reuses the option's own line and does not
    // push the list down.
    EXPECT_EQ(trimmed(terminal.overlay_row(OPTION_COUNT)), "");
    expect_values({false, false, false, false, false, true, "Bo", "fig", "/home/ede/grolt52.sav"}, "edited");
}

TEST_F(options_test, a_wrong_key_asks_for_t_or_f_beside_the_value) {
    run_with_keys("x", [] { options_screen(); });
    // The old value stays in place beside the hint, as a wrong key changes nothing.
    EXPECT_EQ(trimmed(terminal.overlay_row(0)), "Terse output: False     (T or F)");
}

TEST_F(options_test, going_back_from_the_first_option_stays_on_it) {
    // The "-" has nowhere to go, so t still answers the first option. Had the cursor moved on,
    // flush would have been set instead. The space closes the screen, which returns without
    // exiting, so this too gives nullopt.
    std::optional<int> status = run_with_keys("-t\x1b ", [] { options_screen(); });
    EXPECT_EQ(status, std::nullopt);
    EXPECT_TRUE(game.terse);
    EXPECT_FALSE(game.flush);
    EXPECT_EQ(trimmed(terminal.overlay_row(0)), "Terse output: True");
    EXPECT_EQ(trimmed(terminal.overlay_row(1)), "Flush typeahead during battle: False");
}

}  // namespace
