// A hang-up or termination while an ending waits for its key: the result is
// still entered in the score list, and the game ends with status 1.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/records.h"
#include "e2e/terminal_session.h"
#include "persistence/save_blocks.h"
#include "persistence/save_test_support.h"
#include "persistence/score_file.h"

namespace {

// A closed terminal is noticed by the game's own reads, slowly on a loaded
// machine; the game itself gives an ending 30 s at most.
constexpr int ending_bound_ms = 35000;

constexpr std::size_t HEADER_SIZE = 65;
constexpr std::size_t SCORE_DISABLED_FLAG = HEADER_SIZE + 1;
constexpr std::size_t AMULET_FLAG = HEADER_SIZE + 2;
constexpr int32_t GOLD = 123;

// Where the body keeps what the cases change: the counters and the two map
// tables come just before the player's record.
struct save_layout {
    std::size_t player, counters, map_chars;
    explicit save_layout(const std::vector<uint8_t>& image) {
        player = find_int32(image, RSID_THING, HEADER_SIZE);
        counters = player - 4 - 17 * 4;
        map_chars = counters - 2 * 2560;
    }
    std::size_t gold() const { return counters + 4 * 4; }
    std::size_t stomach() const { return counters + 13 * 4; }
};

enum class ending_kind { as_played, quit, death, win };

// A game from a dungeon number is never entered, so the saved game is made
// one that counts, with gold to enter; a death needs an empty stomach, a
// win the amulet and the stairs under the player.
void prepare_save(const std::filesystem::path& path, ending_kind kind) {
    std::vector<uint8_t> image;
    {
        std::ifstream in(path, std::ios::binary);
        image.assign(std::istreambuf_iterator<char>(in), {});
    }
    save_layout layout(image);
    ASSERT_NE(layout.player, std::string::npos);
    put_plain(image, SCORE_DISABLED_FLAG, 0, {0});
    put_plain(image, layout.gold(), 0, int32_bytes(GOLD));
    if (kind == ending_kind::death) put_plain(image, layout.stomach(), 0, int32_bytes(-1000));
    if (kind == ending_kind::win) {
        put_plain(image, AMULET_FLAG, 0, {1});
        // The position is two one-byte operations.
        uint8_t key = scramble_key_bytes(0, 1)[0];
        int x = image.at(layout.player + 4) ^ key;
        int y = image.at(layout.player + 5) ^ key;
        std::size_t square = static_cast<std::size_t>(x) * 32 + static_cast<std::size_t>(y);
        put_plain(image, layout.map_chars + square, square, {'%'});
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
}

score_table score_list(const terminal_session& session) {
    score_table table{};
    fill_with_junk(table);
    int fd = open((session.folder() / "grolt52.scr").c_str(), O_RDONLY);
    if (fd >= 0) {
        read_score_table(fd, table);
        close(fd);
    }
    return table;
}

enum class cut { hang_up, terminate, stopped_then_hang_up, terminal_closed };

struct ending_case {
    const char* what;
    ending_kind kind;
    std::string keys;         // after the restore
    std::string prompt;       // where the ending waits when it is cut short
    cut how;
    int32_t ending;
};

TEST(ending_hang_up_e2e, a_hang_up_at_an_ending_still_enters_the_result) {
    const ending_case cases[] = {
        {"quit", ending_kind::quit, "Qy", "[Press return to continue]", cut::hang_up, 1},
        {"quit, terminated", ending_kind::quit, "Qy", "[Press return to continue]", cut::terminate, 1},
        {"quit, output stopped", ending_kind::quit, "Qy", "[Press return to continue]", cut::stopped_then_hang_up, 1},
        {"quit, terminal closed", ending_kind::quit, "Qy", "[Press return to continue]", cut::terminal_closed, 1},
        {"death", ending_kind::death, ".", "[Press return to continue]", cut::hang_up, 0},
        {"win, at the list's prompt", ending_kind::win, "< ", "[Press return to continue]", cut::hang_up, 2},
        {"win, at the banner", ending_kind::win, "<", "--Press space to continue--", cut::hang_up, 2},
        {"win, at the banner, terminal closed", ending_kind::win, "<", "--Press space to continue--",
         cut::terminal_closed, 2},
    };
    for (const ending_case& c : cases) {
        SCOPED_TRACE(c.what);
        terminal_session session;
        session.start({"-n", "Ede", "x"}, {{"SEED", "77"}});
        ASSERT_TRUE(session.wait_for_text("Level: 1", 10000)) << session.screen();
        session.type("S");
        ASSERT_TRUE(session.wait_for_text("Save file (")) << session.screen();
        session.type("y");
        ASSERT_EQ(session.wait_for_exit(), 0);
        session.hang_up();
        prepare_save(session.folder() / "grolt52.sav", c.kind);
        if (testing::Test::HasFatalFailure()) return;

        session.start({"-r"});
        ASSERT_TRUE(session.wait_for_text("File name:", 10000)) << session.screen();
        session.type(c.keys);
        ASSERT_TRUE(session.wait_for_text(c.prompt)) << session.screen();
        switch (c.how) {
            case cut::hang_up: session.send_signal(SIGHUP); break;
            case cut::terminate: session.send_signal(SIGTERM); break;
            case cut::stopped_then_hang_up:
                session.press("C-s");
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                session.send_signal(SIGHUP);
                break;
            case cut::terminal_closed: session.close_terminal(); break;
        }
        if (c.how == cut::terminal_closed) {
            EXPECT_TRUE(session.game_ends_within(ending_bound_ms));
        } else {
            std::optional<int> status = session.wait_for_exit();
            ASSERT_TRUE(status.has_value()) << session.screen();
            EXPECT_EQ(*status, 1);
            EXPECT_TRUE(session.modes_restored());
        }
        score_table table = score_list(session);
        EXPECT_STREQ(table[0].name, "Ede");
        EXPECT_EQ(table[0].ending, c.ending);
        // The death's tax takes a tenth; the sale of the pack adds its worth.
        switch (c.kind) {
            case ending_kind::as_played:
            case ending_kind::quit: EXPECT_EQ(table[0].points, GOLD); break;
            case ending_kind::death: EXPECT_EQ(table[0].points, GOLD - GOLD / 10); break;
            case ending_kind::win: EXPECT_GT(table[0].points, GOLD); break;
        }
        EXPECT_FALSE(std::filesystem::exists(session.folder() / "grolt52.lck"));
        EXPECT_FALSE(std::filesystem::exists(session.folder() / "grolt52.sav")) << "a finished game is not saved";
    }
}

// A hobgoblin's blow kills the player while the message before it waits at
// "--More--": a hang-up or termination there ends the game as the death it
// is, never as a save of a player at no hit points.
TEST(ending_hang_up_e2e, a_hang_up_before_the_killing_blows_message_enters_the_death) {
    for (cut how : {cut::hang_up, cut::terminate, cut::terminal_closed}) {
        SCOPED_TRACE(static_cast<int>(how));
        terminal_session session(70, 22);
        session.start({"-n", "Ede", "x"}, {{"SEED", "130"}});
        ASSERT_TRUE(session.wait_for_text("Level: 1", 10000)) << session.screen();
        // Up to the hobgoblin's blow that leaves 3 of 12 hit points.
        session.type("Yj\x12usbu");
        ASSERT_TRUE(session.wait_for_text("Hp:  3(12)")) << session.screen();
        session.type("S");
        ASSERT_TRUE(session.wait_for_text("Save file (")) << session.screen();
        session.type("y");
        ASSERT_EQ(session.wait_for_exit(), 0);
        session.hang_up();
        prepare_save(session.folder() / "grolt52.sav", ending_kind::as_played);
        if (testing::Test::HasFatalFailure()) return;

        session.start({"-r"});
        ASSERT_TRUE(session.wait_for_text("File name:", 10000)) << session.screen();
        // The player misses; the hobgoblin's next blow kills, its message
        // waiting behind the miss.
        session.type("j");
        ASSERT_TRUE(session.wait_for_text("You don't hit the hobgoblin--More--")) << session.screen();
        if (how == cut::terminal_closed) {
            session.close_terminal();
            ASSERT_TRUE(session.game_ends_within(ending_bound_ms));
        } else {
            session.send_signal(how == cut::hang_up ? SIGHUP : SIGTERM);
            std::optional<int> status = session.wait_for_exit();
            ASSERT_TRUE(status.has_value()) << session.screen();
            EXPECT_EQ(*status, 1);
            EXPECT_TRUE(session.modes_restored());
        }
        EXPECT_FALSE(std::filesystem::exists(session.folder() / "grolt52.sav")) << "a dead player is not saved";
        score_table table = score_list(session);
        EXPECT_STREQ(table[0].name, "Ede");
        EXPECT_EQ(table[0].ending, 0);
        EXPECT_EQ(table[0].cause, 'H');
        EXPECT_EQ(table[0].points, GOLD - GOLD / 10);
        EXPECT_FALSE(std::filesystem::exists(session.folder() / "grolt52.lck"));
    }
}

}  // namespace
