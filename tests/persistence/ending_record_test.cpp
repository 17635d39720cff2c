// The record an ending writes: a scripted death and a win read back section
// by section, its folder, and a folder it cannot write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/entity_list.h"
#include "core/file_paths.h"
#include "core/game_state.h"
#include "display/message_line.h"
#include "display/screen.h"
#include "items/item_test_support.h"
#include "persistence/ending_record.h"
#include "persistence/endings.h"
#include "persistence/score_list.h"
#include "persistence/working_folder.h"
#include "support/game_fixture.h"
#include "support/hosted_folder.h"

namespace {

// A record's sections by their heading, trailing empty lines dropped; the
// title and the player's lines before the first heading are under "".
using sections = std::map<std::string, std::vector<std::string>>;
// The only lines that read_record takes as headings. A section added to the record has to be added
// here, or its lines are counted to the one before it.
const char* const HEADINGS[] = {"Pack", "Discovered", "Last messages", "Map"};

// The sizes are compared first because the subtraction is unsigned and would wrap round for a text
// shorter than the ending.
bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Runs a game to its end and reads back what it left. play_to_the_end and die_by_an_orc fill
// status, printed and complained; read_record then splits the one file in the records folder. The
// folder is relative, so it lies in the current directory. A test that wants another folder sets
// the variable again after SetUp.
class ending_record_test : public game_fixture {
protected:
    void SetUp() override {
        game_fixture::SetUp();
        setenv("GROLT_DUMP_DIR", "records", 1);
        std::strcpy(game.player_name, "Ede");
    }
    void TearDown() override {
        close_score_file();
        game_fixture::TearDown();
    }

    // Plays until the game ends; what it printed on each stream.
    void play_to_the_end(const std::string& keys) {
        // The score file has to be open before the game ends, because the ending goes on to the
        // score list. Both streams are caught apart, so a test can tell what was said to the
        // player from a complaint. An empty status is not equal to 0, so a run that returns none
        // fails the tests' check.
        open_score_file();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        status = play(keys);
        printed = testing::internal::GetCapturedStdout();
        complained = testing::internal::GetCapturedStderr();
    }

    std::vector<std::filesystem::path> records() const {
        std::vector<std::filesystem::path> found;
        // Iterating over a missing folder would throw, and a missing folder is a proper outcome
        // here: it means that no record was written.
        if (!std::filesystem::is_directory("records")) return found;
        for (const auto& entry : std::filesystem::directory_iterator("records")) found.push_back(entry.path());
        return found;
    }

    // Expects exactly one record and gives back no sections when there is none. Looking up a
    // section that is absent gives an empty list, so a test asserts the size before it indexes.
    sections read_record() const {
        sections parts;
        std::vector<std::filesystem::path> files = records();
        EXPECT_EQ(files.size(), 1u);
        if (files.empty()) return parts;
        std::ifstream in(files[0]);
        std::string heading;
        bool after_blank = false;
        for (std::string line; std::getline(in, line);) {
            // A heading counts only after an empty line, so a message or map row that merely reads
            // "Map" does not start a section. after_blank is brought up to date afterwards, since
            // it must speak of the line before.
            bool is_heading = after_blank && std::find(std::begin(HEADINGS), std::end(HEADINGS), line) != std::end(HEADINGS);
            after_blank = line.empty();
            if (is_heading) {
                std::vector<std::string>& before = parts[heading];
                // The empty line that led to this heading was already added to the section before
                // it, and is taken back here.
                if (!before.empty() && before.back().empty()) before.pop_back();
                heading = line;
                // Enters the section even if no line follows, so that an empty one is still
                // present.
                parts[heading];
                continue;
            }
            parts[heading].push_back(line);
        }
        for (auto& [name, lines] : parts)
            while (!lines.empty() && lines.back().empty()) lines.pop_back();
        return parts;
    }

    // A game a few turns old, with gold.
    void start_playing() {
        // The number given here is the one the record shows as "Dungeon: 11". The gold is set
        // after the two turns, so the amount at the ending is known.
        start_new_game(11);
        play("ss");
        game.gold_carried = 50;
    }

    // Dies as an orc's blow kills, answering the score list's prompt.
    void die_by_an_orc() {
        open_score_file();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        status = run_with_keys("\n", [] { death('O'); });
        printed = testing::internal::GetCapturedStdout();
        complained = testing::internal::GetCapturedStderr();
    }

    working_folder folder;
    std::optional<int> status;
    std::string printed;
    std::string complained;
};

// The expected map and messages are gathered before the death, since the ending draws over the
// screen. The gold goes in as 50 and is recorded as 45, a tenth being lost by dying.
TEST_F(ending_record_test, a_death_is_recorded_section_by_section) {
    start_playing();
    // An unknown potion, shown in the record by its true name only.
    entity* potion = make_item(POTION, P_HEALING);
    list_attach(game.player.creature.carried, potion);
    game.scroll_known[S_IDENTIFY] = true;
    // These 34 messages and the orc's make 35, five more than the record keeps. Messages 1 to 5
    // drop out, so the list starts at 6 and its 30th line is the orc's. Setting msg_column to 0
    // before each keeps them apart on the message line.
    for (int i = 1; i <= 34; ++i) {
        msg_column = 0;
        show_message("message %d", i);
    }
    msg_column = 0;
    show_message("the orc hits");
    std::vector<std::string> map_seen;
    // The top line holds messages and the bottom one the status, so only the lines between belong
    // to the map. Empty rows at the end are dropped, as read_record does with a section.
    for (int line = 1; line < screen_lines() - 1; ++line) map_seen.push_back(trimmed(row(line)));
    while (!map_seen.empty() && map_seen.back().empty()) map_seen.pop_back();
    die_by_an_orc();
    ASSERT_EQ(status, 0);

    sections record = read_record();
    const std::vector<std::string> expected_head = {
        "Grolt: the record of a game", "", "Name: Ede", "Dungeon: 11", "Ended: killed by an orc",
        "Depth: 1 (deepest 1)", "Gold: 45", "Score: 45", "Level: 1 (experience 0)", "Hit points: 12 (of 12)",
        "Strength: 16 (of 16)", "Armour class: 6"};
    EXPECT_EQ(record[""], expected_head);

    const std::vector<std::string>& pack = record["Pack"];
    ASSERT_EQ(pack.size(), 6u);
    // Only the start is compared; what follows the bracket is left open.
    EXPECT_EQ(pack[0].rfind("a) A potion of healing(", 0), 0u) << pack[0];
    EXPECT_EQ(pack[1], "b) Some food");
    EXPECT_EQ(pack[2], "c) +1 ring mail [armor class 6] (being worn)");
    EXPECT_EQ(pack[3], "d) A +1,+1 mace (weapon in hand)");
    // Naming it truly taught the player nothing.
    EXPECT_FALSE(game.potion_known[P_HEALING]);
    EXPECT_FALSE(potion->item.flags & IT_KNOWN);

    // The potion is named truly in the pack list but must not appear here, since the player never
    // found out what it was.
    EXPECT_EQ(record["Discovered"], std::vector<std::string>{"A scroll of identify"});
    // The last 30 messages, oldest first.
    const std::vector<std::string>& messages = record["Last messages"];
    ASSERT_EQ(messages.size(), 30u);
    EXPECT_EQ(messages.front(), "Message 6");
    EXPECT_EQ(messages.back(), "The orc hits");
    EXPECT_EQ(record["Map"], map_seen);

    std::string path = records()[0].string();
    EXPECT_NE(path.find("-Ede.txt"), std::string::npos) << path;
    // The notice must be the very last thing printed, after the score list.
    EXPECT_TRUE(ends_with(printed, "\nThe record of this game is in " + path + "\n")) << printed;
    EXPECT_EQ(complained, "");
}

TEST_F(ending_record_test, a_win_records_the_sale_as_its_score_and_the_deepest_level) {
    start_new_game(17);
    // A win needs the flag, the amulet in the pack and the player on the stairs; the loop below
    // finds the '%' on the map and puts him there before '<' is pressed.
    game.has_amulet = true;
    game.max_depth = 27;
    list_attach(game.player.creature.carried, make_item(AMULET, 0));
    game.gold_carried = 200;
    for (int x = 0; x < MAP_COLS; ++x)
        for (int y = 0; y < MAP_ROWS; ++y)
            if (game.map_chars[x][y] == '%') game.player.creature.location = at(x, y);
    play_to_the_end("< \n");
    ASSERT_EQ(status, 0);
    sections record = read_record();
    const std::vector<std::string>& player = record[""];
    ASSERT_GE(player.size(), 8u);
    EXPECT_EQ(player[4], "Ended: won");
    // Out of the dungeon, at the surface.
    EXPECT_EQ(player[5], "Depth: 0 (deepest 27)");
    // The sale adds to the 200 carried, so the expected sum is read from the game after it has
    // ended. Gold and score must agree, with no tenth taken off as for a death.
    EXPECT_EQ(player[6], "Gold: " + std::to_string(game.gold_carried));
    EXPECT_EQ(player[7], "Score: " + std::to_string(game.gold_carried));
    EXPECT_EQ(record["Pack"].front(), "a) The Amulet of Durade");
    // The map as it was before the banner covered it: the player on the stairs.
    bool player_shown = false;
    for (const std::string& line : record["Map"]) player_shown = player_shown || line.find('@') != std::string::npos;
    EXPECT_TRUE(player_shown);
}

TEST_F(ending_record_test, a_folder_that_cannot_be_made_is_told_in_one_line_and_the_ending_goes_on) {
    // A plain file stands where a folder would have to be, so making records beneath it fails with
    // "Not a directory".
    std::ofstream("plain-file") << "x";
    setenv("GROLT_DUMP_DIR", "plain-file/records", 1);
    start_playing();
    die_by_an_orc();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(complained, "The record of this game could not be written in plain-file/records: Not a directory.\n");
    // The score list is still printed after the failure: first place, the 45 left of 50 gold, and
    // the cause. The complaint goes to the error stream only, so the word "record" must not appear
    // here.
    EXPECT_NE(printed.find("1\t45\tEde: killed on level 1 by an orc.\n"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("record"), std::string::npos) << printed;
}

TEST_F(ending_record_test, a_quit_with_records_off_writes_nothing) {
    setenv("GROLT_DUMP_DIR", "-", 1);
    start_new_game(3);
    play_to_the_end("Qy\n");
    EXPECT_EQ(status, 0);
    // The folder itself must be missing, not just empty: with "-" nothing is made at all.
    EXPECT_FALSE(std::filesystem::exists("records"));
    EXPECT_EQ(printed.find("record"), std::string::npos) << printed;
    EXPECT_EQ(complained, "");
}

TEST_F(ending_record_test, a_quit_is_recorded_and_control_bytes_in_the_name_are_shown_safely) {
    std::strcpy(game.player_name, "Ed\x1b[2J\x07");
    start_new_game(3);
    play_to_the_end("Qy\n");
    EXPECT_EQ(status, 0);
    std::vector<std::filesystem::path> files = records();
    ASSERT_EQ(files.size(), 1u);
    // In a file name the escape, the bracket and the bell each become '_', so "Ed", two of them,
    // "2J" and one more. Inside the record, checked below, only the two control bytes change, to
    // '?', and the bracket stays.
    EXPECT_NE(files[0].filename().string().find("-Ed__2J_.txt"), std::string::npos) << files[0];
    sections record = read_record();
    const std::vector<std::string>& player = record[""];
    ASSERT_GE(player.size(), 8u);
    EXPECT_EQ(player[2], "Name: Ed?[2J?");
    EXPECT_EQ(player[4], "Ended: quit");
    EXPECT_EQ(player[7], "Score: 0 (not entered in the list: no gold)");
}

TEST_F(ending_record_test, a_line_end_in_the_name_or_a_message_keeps_one_field_to_a_line) {
    // A name from the options file or a save may hold any byte.
    std::strcpy(game.player_name, "Ede\nScore: 9999");
    start_new_game(3);
    msg_column = 0;
    show_message("one\ntwo");
    play_to_the_end("Qy\n");
    EXPECT_EQ(status, 0);
    sections record = read_record();
    const std::vector<std::string>& player = record[""];
    // Twelve is the full count of lines before the first heading. A line end let through in the
    // name would make it thirteen and put a forged "Score: 9999" on a line of its own.
    ASSERT_EQ(player.size(), 12u);
    EXPECT_EQ(player[2], "Name: Ede?Score: 9999");
    EXPECT_EQ(player[3], "Dungeon: 3");
    EXPECT_EQ(player[7], "Score: 0 (not entered in the list: no gold)");
    const std::vector<std::string>& messages = record["Last messages"];
    // The message must appear once and whole. The count finds the line holding "two", and the loop
    // below makes sure that it is not a line with that word alone.
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& line) { return line.find("two") != std::string::npos; }),
              1);
    for (const std::string& line : messages) EXPECT_NE(line, "two") << "a message cut in two";
}

TEST_F(ending_record_test, the_folder_follows_the_environment) {
    struct case_row {
        const char* dump;
        const char* state;
        const char* folder;
    };
    setenv("HOME", "/home/ede", 1);
    // The rows follow the order of choice. A set GROLT_DUMP_DIR wins, without its last slash, and
    // "-" gives no folder. If it is unset or empty, XDG_STATE_HOME is used when it is an absolute
    // path, and otherwise .local/state under HOME.
    for (case_row c : {case_row{"/tmp/mine/", "/state", "/tmp/mine"}, case_row{"-", "/state", ""},
                       case_row{nullptr, "/state/", "/state/grolt"},
                       case_row{nullptr, "relative", "/home/ede/.local/state/grolt"},
                       case_row{nullptr, nullptr, "/home/ede/.local/state/grolt"},
                       case_row{"", nullptr, "/home/ede/.local/state/grolt"}}) {
        // setenv cannot be given a null value, and a variable set for one row would last into the
        // next, so an absent one is removed outright.
        if (c.dump != nullptr) setenv("GROLT_DUMP_DIR", c.dump, 1); else unsetenv("GROLT_DUMP_DIR");
        if (c.state != nullptr) setenv("XDG_STATE_HOME", c.state, 1); else unsetenv("XDG_STATE_HOME");
        EXPECT_EQ(record_folder(), c.folder) << (c.dump ? c.dump : "(none)") << " " << (c.state ? c.state : "(none)");
    }
    unsetenv("XDG_STATE_HOME");
}

// Watchers see a hosted game's screen: the lines after its ending name the
// record by the player's home folder, or by its name alone elsewhere.
TEST_F(ending_record_test, a_hosted_game_tells_of_its_record_without_the_hosts_folders) {
    hosted_folder_scope player;
    const std::filesystem::path long_folder = player.path() / std::string(150, 'p');
    std::filesystem::create_directories(long_folder);
    ASSERT_EQ(player.settle(long_folder.string()), nullptr);
    const std::string folder = hosted_folder();
    // The home folder is given with a slash at its end, yet "~/records/" is expected below with
    // single slashes.
    set_home_folder((folder + "/").c_str());
    std::filesystem::create_directories(folder + "/taken");
    std::ofstream(folder + "/plain-file") << "x";
    // Outside the player's folder, but beginning with the same text, so the two searches for
    // player.path() below would also catch this path if it were printed.
    const std::string elsewhere = player.path().string() + "-elsewhere";
    struct record_case {
        const char* what;
        std::string dump_dir;
        std::string shown_folder;  // before the record's name; empty: the name alone
        std::string complaint;     // empty when the record is written
    };
    for (const record_case& c : {
             record_case{"a relative folder", "records", "~/records/", ""},
             record_case{"a folder in the player's", folder + "/taken", "~/taken/", ""},
             record_case{"a folder of the host's", elsewhere, "", ""},
             record_case{"a folder that cannot be made", folder + "/plain-file/records", "", 
                         "The record of this game could not be written in ~/plain-file/records: Not a directory.\n"},
             record_case{"a folder of the host's that cannot be made", elsewhere + "/plain-file/records", "",
                         "The record of this game could not be written in records: Not a directory.\n"},
         }) {
        SCOPED_TRACE(c.what);
        // Each row needs a fresh game and empty output. SetUp sets GROLT_DUMP_DIR back to
        // "records", so the row's own folder can only be set after it.
        TearDown();
        SetUp();
        // The file can be made only now, because its folder first comes into being when the third
        // row writes a record there. The rows must therefore stay in this order.
        if (c.what == std::string("a folder of the host's that cannot be made"))
            std::ofstream(elsewhere + "/plain-file") << "x";
        setenv("GROLT_DUMP_DIR", c.dump_dir.c_str(), 1);
        start_playing();
        die_by_an_orc();
        EXPECT_EQ(status, 0);
        // The host's path may appear on neither stream, whether the record was written or not.
        EXPECT_EQ(printed.find(player.path().string()), std::string::npos) << printed;
        EXPECT_EQ(complained.find(player.path().string()), std::string::npos) << complained;
        EXPECT_EQ(complained, c.complaint);
        if (!c.complaint.empty()) continue;
        const std::string told = "\nThe record of this game is in " + c.shown_folder;
        const std::size_t at = printed.rfind(told);
        ASSERT_NE(at, std::string::npos) << printed;
        const std::string name = printed.substr(at + told.size());
        EXPECT_NE(name.find("-Ede.txt\n"), std::string::npos) << printed;
        // After the expected folder only the bare file name may follow. For a folder of the host's
        // nothing is expected before the name, so a slash here would betray part of its path.
        EXPECT_EQ(name.find('/'), std::string::npos) << printed;
    }
    // The home folder outlives the test unless it is cleared. The other folder lies outside the
    // player's and is removed separately; the error code keeps a failed removal from throwing.
    set_home_folder("");
    std::error_code ignored;
    std::filesystem::remove_all(elsewhere, ignored);
}

}  // namespace

// A script may end many games of one player in one second: each still gets
// a record of its own, and none is written over.
TEST_F(ending_record_test, many_records_of_one_player_in_one_second_all_stay) {
    std::filesystem::create_directories("records");
    constexpr int TAKEN_PER_SECOND = 12;
    std::time_t now = std::time(nullptr);
    // The names of this second and the next two, so the ending's clock
    // cannot move past them.
    for (std::time_t second = now; second < now + 3; ++second) {
        std::tm local{};
        localtime_r(&second, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
        for (int taken = 1; taken <= TAKEN_PER_SECOND; ++taken) {
            // The first record of a second has no number and later ones count from 2, so twelve
            // names run from "-Ede.txt" to "-Ede-12.txt". The ending has to go on past all of them
            // to find a free one.
            std::string name = std::string(stamp) + "-Ede" + (taken > 1 ? "-" + std::to_string(taken) : "") + ".txt";
            std::ofstream("records/" + name) << "older\n";
        }
    }
    start_new_game(3);
    play_to_the_end("Qy\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(complained, "");
    std::vector<std::filesystem::path> files = records();
    // Twelve names in each of three seconds and the new record make 37 files. The count alone
    // would not show one older file lost to writing over, so the first lines are counted as well
    // and must still be 36 times "older".
    EXPECT_EQ(files.size(), 3u * TAKEN_PER_SECOND + 1);
    int older = 0;
    for (const auto& file : files) {
        std::ifstream in(file);
        std::string first;
        std::getline(in, first);
        if (first == "older") ++older;
    }
    EXPECT_EQ(older, 3 * TAKEN_PER_SECOND);
}
