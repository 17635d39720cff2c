// Drinking and reading in the built game on the smallest screen: the windows
// that show magic and gold give the map back as it was.
#include <gtest/gtest.h>

#include <crypt.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/terminal_session.h"

namespace {

constexpr const char* PASSWORD = "brew";
constexpr int COLS = 70;
constexpr int LINES = 22;

std::string hash_of(const char* password) {
    crypt_data data{};
    const char* hashed = crypt_r(password, "Pq", &data);
    return hashed != nullptr ? hashed : "";
}

std::vector<std::string> lines_of(const std::string& screen) {
    std::vector<std::string> lines;
    std::istringstream in(screen);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    lines.resize(LINES);
    return lines;
}

// The map rows: everything but the message and the status line.
std::string map_rows(const std::string& screen) {
    std::vector<std::string> lines = lines_of(screen);
    std::string text;
    for (int row = 1; row < LINES - 1; ++row) text += lines[static_cast<std::size_t>(row)] + "\n";
    return text;
}

class potions_scrolls_e2e : public ::testing::Test {
protected:
    void SetUp() override {
        session.start({""}, {{"GROLT_WIZARD_HASH", hash_of(PASSWORD)}, {"SEED", "31337"}});
        ASSERT_TRUE(session.wait_for_text("Wizard's password:")) << session.screen();
        session.type(PASSWORD);
        session.press("Enter");
        ASSERT_TRUE(session.wait_for_text("Level: 1", 10000)) << session.screen();
        // The wizard senses every monster; this game's player does not.
        session.press("C-x");
    }
    // The wizard's create command: a class and a kind key.
    void create(char item_class, char kind) {
        session.type("C");
        ASSERT_TRUE(session.wait_for_text("Type of item")) << session.screen();
        session.type(std::string(1, item_class));
        ASSERT_TRUE(session.wait_for_text("do you want?")) << session.screen();
        session.type(std::string(1, kind));
        ASSERT_TRUE(session.wait_for_text("You now have")) << session.screen();
    }
    terminal_session session{COLS, LINES};
};

TEST_F(potions_scrolls_e2e, magic_detection_marks_the_dropped_potion_and_gives_the_map_back) {
    create('!', '7');
    create('!', '5');
    // The potion of healing, the second potion line, goes on the floor.
    session.type("dc");
    ASSERT_TRUE(session.wait_for_text("Dropped")) << session.screen();
    std::string before = map_rows(session.screen());
    session.type("qb");
    ASSERT_TRUE(session.wait_for_text("You sense the presence of magic on this level.--More--")) << session.screen();
    std::string window = session.screen();
    EXPECT_NE(map_rows(window).find('$'), std::string::npos) << window;
    EXPECT_EQ(map_rows(window).find('@'), std::string::npos) << window;
    session.type(" ");
    ASSERT_TRUE(session.wait_for_text("Level: 1")) << session.screen();
    ASSERT_TRUE(session.wait_for_text("-")) << session.screen();
    std::string after = session.settled_screen();
    EXPECT_EQ(map_rows(after), before) << after;
    EXPECT_EQ(lines_of(after)[0].find_first_not_of(' '), std::string::npos) << after;
}

TEST_F(potions_scrolls_e2e, magic_mapping_draws_the_level_within_the_screen) {
    create('?', '1');
    std::string before = map_rows(session.screen());
    session.type("rb");
    ASSERT_TRUE(session.wait_for_text("As you read the scroll, it vanishes--More--")) << session.screen();
    session.type(" ");
    ASSERT_TRUE(session.wait_for_text("Oh, now this scroll has a map on it")) << session.screen();
    std::string after = session.settled_screen();
    std::vector<std::string> lines = lines_of(after);
    int passage_squares = 0;
    for (int row = 1; row < LINES - 1; ++row) {
        const std::string& line = lines[static_cast<std::size_t>(row)];
        EXPECT_LE(line.size(), static_cast<std::size_t>(COLS)) << after;
        for (char ch : line) passage_squares += ch == '#';
    }
    // The map shows more of the level than the one room seen before.
    EXPECT_GT(passage_squares, 0) << after;
    EXPECT_NE(map_rows(after), before);
    EXPECT_NE(lines[static_cast<std::size_t>(LINES - 1)].find("Level: 1"), std::string::npos) << after;
}

}  // namespace
