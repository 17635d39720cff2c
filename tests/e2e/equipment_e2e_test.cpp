/*
 * Plays the dungeon of seed 7 through a terminal session and checks, by what the screen shows,
 * that throwing, picking up, taking off and wearing equipment change the pack and the armor class
 * as told. Each test types keys and waits for the resulting text before it goes on, since the game
 * answers in its own time. The arrow test also reads the map as rows of characters, finds the
 * player and the arrow on it, and turns their positions into step keys.
 */
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/terminal_session.h"

namespace {

// A zero-based place on the screen, where row 0 is the message line. The value -1 means that
// nothing was found.
struct spot {
    int row = -1, col = -1;
};

std::vector<std::string> screen_lines(const std::string& screen) {
    std::vector<std::string> lines;
    std::istringstream in(screen);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The first square below the message line that shows `ch`.
spot find_on_map(const std::string& screen, char ch) {
    std::vector<std::string> lines = screen_lines(screen);
    // The first and last lines are left out because their text can hold the same characters as the
    // map: "short bow (d)" in a message has a ')'. With 24 lines, rows 1 to 22 are searched.
    for (int row = 1; row + 1 < static_cast<int>(lines.size()); ++row) {
        std::size_t col = lines[static_cast<std::size_t>(row)].find(ch);
        if (col != std::string::npos) return spot{row, static_cast<int>(col)};
    }
    return {};
}

int count_on_map(const std::string& screen, char ch) {
    std::vector<std::string> lines = screen_lines(screen);
    int n = 0;
    for (int row = 1; row + 1 < static_cast<int>(lines.size()); ++row)
        for (char shown : lines[static_cast<std::size_t>(row)]) n += shown == ch;
    return n;
}

char step_towards(spot from, spot to) {
    // Each difference of comparisons gives -1, 0 or 1, which plus 1 indexes the key table. From
    // row 5, column 10 to row 5, column 14, dy is 0 and dx is 1, so keys[1][2] gives "l". Equal
    // places give ".".
    int dy = (to.row > from.row) - (to.row < from.row);
    int dx = (to.col > from.col) - (to.col < from.col);
    const char* keys[3][3] = {{"y", "k", "u"}, {"h", ".", "l"}, {"b", "j", "n"}};
    return keys[dy + 1][dx + 1][0];
}

int arrows_in_pack(terminal_session& session) {
    session.type("i");
    EXPECT_TRUE(session.wait_for_text("arrows")) << session.screen();
    std::smatch found;
    std::string screen = session.screen();
    int count = -1;
    // Reads the number in front of the arrows at letter e: "e) 30 +0,+0 arrows" gives 30. If no
    // such line is shown the count stays -1, which fails the callers' checks.
    if (std::regex_search(screen, found, std::regex("e\\) (\\d+) \\+0,\\+0 arrows"))) count = std::stoi(found[1]);
    session.type(" ");
    EXPECT_TRUE(session.wait_for_text("Level: 1")) << session.screen();
    return count;
}

// In the first room of dungeon 7 a thrown arrow comes down on the floor in
// sight; walking onto it puts it back onto the stack it came from.
TEST(equipment_e2e, throwing_an_arrow_from_the_bow_and_picking_it_up_again) {
    for (auto [cols, lines] : {std::pair{80, 24}, std::pair{70, 22}}) {
        terminal_session session(cols, lines);
        session.start({"-u", "Tamsin", "x"}, {{"SEED", "7"}});
        ASSERT_TRUE(session.wait_for_text("Level: 1", 10000)) << session.screen();
        session.type("wd");
        ASSERT_TRUE(session.wait_for_text("You are now wielding a +1,+0 short bow (d)")) << session.screen();
        int before = arrows_in_pack(session);
        // At least one arrow must stay in the pack, or there would be no stack for the thrown one
        // to return to.
        ASSERT_GT(before, 1);
        // With no ')' on the map beforehand, one that shows up later is the thrown arrow.
        ASSERT_EQ(count_on_map(session.screen(), ')'), 0) << session.screen();

        session.type("tle");
        ASSERT_TRUE(session.wait_for_text(")")) << session.screen();
        EXPECT_EQ(arrows_in_pack(session), before - 1);

        // The walk ends when no ')' is left on the map; the limit of 30 steps stops one that never
        // arrives.
        for (int steps = 0; steps < 30 && count_on_map(session.screen(), ')') > 0; ++steps) {
            std::string screen = session.screen();
            session.type(std::string(1, step_towards(find_on_map(screen, '@'), find_on_map(screen, ')'))));
            // The next step is taken from where this one led.
            session.settled_screen();
        }
        // The old total under the old letter shows that the arrow joined its stack: with 30 at
        // first, the pack holds 29 after the throw and 30 again here.
        EXPECT_TRUE(session.wait_for_text("You now have " + std::to_string(before) + " +0,+0 arrows (e)"))
            << cols << "x" << lines << "\n" << session.screen();
    }
}

TEST(equipment_e2e, taking_off_and_wearing_the_ring_mail) {
    terminal_session session(70, 22);
    session.start({"-u", "Tamsin", "x"}, {{"SEED", "7"}});
    ASSERT_TRUE(session.wait_for_text("Level: 1", 10000)) << session.screen();
    session.type("T");
    EXPECT_TRUE(session.wait_for_text("You used to be  wearing b) +1 ring mail [armor class 6]")) << session.screen();
    // A lower number is better armor: 10 without the mail, and 6 again once it is worn.
    EXPECT_TRUE(session.wait_for_text("Ac: 10")) << session.screen();
    session.type("Wb");
    EXPECT_TRUE(session.wait_for_text("You are now wearing +1 ring mail [armor class 6]")) << session.screen();
    EXPECT_TRUE(session.wait_for_text("Ac: 6")) << session.screen();
}

}  // namespace
