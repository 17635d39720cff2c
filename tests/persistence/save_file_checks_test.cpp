// A save file that cannot be written, and one that is damaged, short or
// from elsewhere: the player is told, nothing is lost and nothing is built
// from bytes the file did not hold.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>

#include "core/game_state.h"
#include "display/screen.h"
#include "game/startup.h"
#include "persistence/save_blocks.h"
#include "persistence/save_game.h"
#include "persistence/save_test_support.h"
#include "support/game_fixture.h"

namespace {

// Takes one genuine save, alters or shortens its bytes, and checks how restore_game responds.
// real_save plays a seeded game and records sizes that later offsets depend on; restore_bytes
// writes an image to disk, restores it into a reset game and reports status, printed text and
// whether the file survived. The tests patch bytes through the scramble, which starts over at each
// write operation, so a field is encoded from key index 0 wherever it lies. The 65 bytes are 35 of
// identification, then fields of 2, 4, 8, 8, 4 and 4.
constexpr std::size_t HEADER_SIZE = 65;

struct restore_outcome {
    int status;  // 0 when the game was restored
    std::string output;
    // True only when the file still holds exactly the bytes that were written, so a deleted or
    // rewritten save counts as not kept.
    bool file_kept;
};

class save_file_checks_test : public save_fixture {
protected:
    // A real save of a game played a little; its pack length is kept.
    std::vector<uint8_t> real_save() {
        start_new_game(23);
        play("lljjhh s kk ");
        pack_length = list_length(game.player.creature.carried);
        // Scroll titles and guesses vary in length, so the place of whatever follows them must be
        // summed from the live game before it is reset. The sum adds to scroll_bytes, which starts
        // at 0 for a test, so real_save may run once per test.
        for (int k = 0; k < SCROLL_KIND_COUNT; ++k) {
            // Each kind takes 10 bytes plus its title: 4 for the title's length, 1 for its
            // terminator, then 1 and 4 more. A 12-letter title without a guess takes 22. A guess
            // adds its text and terminator only when it is not empty.
            scroll_bytes += 4 + std::strlen(game.scroll_titles[k]) + 1 + 1 + 4;
            if (game.scroll_guesses[k][0] != '\0') scroll_bytes += std::strlen(game.scroll_guesses[k]) + 1;
        }
        // An EXPECT, because the ASSERT macros return without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(write_save_file(folder.file("real.sav").c_str()));
        return read_file(folder.file("real.sav"));
    }

    restore_outcome restore_bytes(const std::vector<uint8_t>& bytes) {
        std::string path = folder.file("damaged.sav");
        write_file(path, bytes);
        // A failed restore leaves curses; each one starts from a fresh screen.
        terminal.close();
        reset_game_state();
        terminal.open();
        // Status 0 here is a placeholder: either the return value of restore_game or the caught
        // exception sets it below.
        restore_outcome outcome{0, "", false};
        {
            // The capture lives in its own block, so standard output is back in place before the
            // results are used, even when an unexpected exception leaves the block.
            standard_output_capture captured;
            try {
                outcome.status = restore_game(path.c_str()) ? 0 : 1;
            } catch (const process_ending& ending) {
                // A restore that ends the process arrives as this exception, so a refusal by exit
                // and a refusal by return value both end up in status.
                outcome.status = ending.status;
            }
            outcome.output = captured.text();
        }
        outcome.file_kept = read_file(path) == bytes;
        return outcome;
    }

    // Turned into offsets and limits later: the position after the pack moves by 33 bytes an item,
    // and the highest valid pack index is pack_length - 1.
    int32_t pack_length = 0;
    std::size_t scroll_bytes = 0;
};

const std::string SHORT_BODY = "read error has occurred. restore short-circuited.\n";
const std::string INVALID = "game format invalid. restore short-circuited.\n";

TEST_F(save_file_checks_test, the_header_names_the_game_the_new_file_and_the_screen) {
    std::vector<uint8_t> image = real_save();
    struct stat status {};
    ASSERT_EQ(stat(folder.file("real.sav").c_str(), &status), 0);
    // The identification is a single operation of 35 bytes, 34 characters and the terminating NUL,
    // so it has to be unscrambled in one go.
    std::vector<uint8_t> identification = get_plain(image, 0, 35);
    EXPECT_EQ(std::string(identification.begin(), identification.end()),
              std::string("@(#)vers    5.2 (Dalmoray) 4/11/82", 35));
    // Only the low 16 bits of the inode number are kept, and get_number extends the sign, so both
    // sides must be narrowed alike: inode 40000 reads back as -25536.
    EXPECT_EQ(get_number(image, 35, 2), static_cast<int16_t>(status.st_ino));
    EXPECT_EQ(get_number(image, 37, 4), static_cast<int32_t>(status.st_dev));
    // Not an equality: the header is written before the rest of the file, and those later writes
    // may move the file's times on.
    EXPECT_LE(get_number(image, 41, 8), static_cast<int64_t>(status.st_ctime));
    EXPECT_LE(get_number(image, 49, 8), static_cast<int64_t>(status.st_mtime));
    EXPECT_GT(get_number(image, 49, 8), 0);
    EXPECT_EQ(get_number(image, 57, 4), 24);
    EXPECT_EQ(get_number(image, 61, 4), 80);
    // The body opens with its sixteen flags, one operation each.
    EXPECT_EQ(get_number(image, HEADER_SIZE + 10, 1), game.game_running ? 1 : 0);
    EXPECT_EQ(get_number(image, HEADER_SIZE + 12, 1), 1) << "keep_last_message";
}

TEST_F(save_file_checks_test, every_short_header_is_refused_and_the_file_kept) {
    std::vector<uint8_t> image = real_save();
    // Lengths 0 to 64. A header that is complete but has no body, 65 bytes, is the first cut of
    // the next test.
    for (std::size_t length = 0; length < HEADER_SIZE; ++length) {
        restore_outcome outcome = restore_bytes(std::vector<uint8_t>(image.begin(), image.begin() + long(length)));
        SCOPED_TRACE("length " + std::to_string(length));
        EXPECT_EQ(outcome.status, 1);
        EXPECT_TRUE(outcome.file_kept);
        // The identification is compared whole; after it the first read of
        // the body finds the header short.
        EXPECT_EQ(outcome.output, length < 35 ? "Sorry, saved game is out of date.\n" : SHORT_BODY);
    }
}

TEST_F(save_file_checks_test, a_body_cut_anywhere_is_refused_and_the_file_kept) {
    std::vector<uint8_t> image = real_save();
    // The searches begin after the header so that its bytes cannot be taken for a block's
    // identifier.
    std::size_t player = find_int32(image, RSID_THING, HEADER_SIZE);
    std::size_t screen = find_int32(image, RSID_WINDOW, HEADER_SIZE);
    std::size_t timers = find_int32(image, RSID_DAEMONS, HEADER_SIZE);
    ASSERT_NE(timers, std::string::npos);
    struct cut { std::size_t length; std::string output; };
    // The cuts fall between and inside operations: player + 3 splits a four-byte identifier, and
    // screen + 401 lies 389 bytes past the 12 bytes that open the block, one byte into the 98th
    // four-byte cell.
    for (const cut& c : {cut{HEADER_SIZE, SHORT_BODY}, cut{HEADER_SIZE + 50, SHORT_BODY}, cut{player + 3, SHORT_BODY},
                         cut{player + 40, SHORT_BODY}, cut{screen + 401, SHORT_BODY}, cut{timers + 30, SHORT_BODY},
                         // Only the last flag is missing: no read follows to stop at.
                         cut{image.size() - 1, "Cannot restore file\n"}}) {
        SCOPED_TRACE("length " + std::to_string(c.length));
        restore_outcome outcome = restore_bytes(std::vector<uint8_t>(image.begin(), image.begin() + long(c.length)));
        EXPECT_EQ(outcome.status, 1);
        EXPECT_TRUE(outcome.file_kept);
        EXPECT_EQ(outcome.output, c.output);
    }
}

TEST_F(save_file_checks_test, damaged_blocks_are_refused_with_their_messages) {
    std::vector<uint8_t> image = real_save();
    // Searches the intact image, not the copy being damaged. The offsets hold for both, since a
    // patch overwrites bytes in place and never changes the length.
    auto at = [&](int32_t id) {
        std::size_t offset = find_int32(image, id, HEADER_SIZE);
        EXPECT_NE(offset, std::string::npos) << std::hex << id;
        return offset;
    };
    std::size_t player = at(RSID_THING);
    std::size_t screen = at(RSID_WINDOW);
    // The room count follows 12 bytes of identifier and dimensions, 4 * 24 * 80 = 7680 bytes of
    // cells and 33 more, so it lies 7725 bytes after the screen's identifier.
    std::size_t rooms = screen + 12 + 4 * 24 * 80 + 33;
    // The fixed start of the body is 16 + 1 + 80 + 1 = 98 bytes. The scroll table begins there,
    // and the potions come straight after it.
    std::size_t potions = HEADER_SIZE + 16 + 1 + 80 + 1 + scroll_bytes;
    // Counted backwards from the player: 4 + 17 * 4 = 72 bytes stand between the end of the 2560
    // map flags and the player's block.
    std::size_t map_flags = player - 4 - 17 * 4 - 2560;
    struct damage {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> apply;
        // The start of the expected output, not always the whole of it. An empty string means that
        // nothing may be printed.
        std::string output;
    };
    // In the messages a count is held against the table's capacity, an index against its last
    // valid entry: ten rooms give "10 > 9", room index 9 gives "9 > 8". Nested fields are reached
    // by fixed sizes: nine rooms of 37 bytes put the previous room 4 + 333 bytes after the room
    // count. The flag byte 0x8f carries passage 15 in its low bits.
    const damage cases[] = {
        {"identification", [&](auto& f) { put_plain(f, 0, 4, {'X'}); }, "Sorry, saved game is out of date.\n"},
        {"item id", [&](auto& f) { put_int32(f, at(RSID_OBJECT), 0x12345678); },
         "Invalid id. 12345678 != abcd0003(RSID_OBJECT)\nSorry, invalid save game format" + INVALID},
        {"creature id", [&](auto& f) { put_int32(f, player, 0x12345678); }, INVALID},
        {"creature list id", [&](auto& f) { put_int32(f, at(RSID_MONSTERLIST), 7); },
         "Invalid id. 7 != abcd0009(RSID_MONSTERLIST)\nSorry, invalid save game format" + INVALID},
        {"monster statistics id", [&](auto& f) { put_int32(f, at(RSID_MONSTERS), 7); },
         "Invalid id. 7 != abcd000b(RSID_MONSTERS)\nSorry, invalid save game format" + INVALID},
        {"kind table id", [&](auto& f) { put_int32(f, at(RSID_MAGICITEMS), 7); },
         "Invalid id. 7 != abcd0004(RSID_MAGICITEMS)\nSorry, invalid save game format" + INVALID},
        {"timer id", [&](auto& f) { put_int32(f, at(RSID_DAEMONS), 7); },
         "Invalid id. 7 != abcd000e(RSID_DAEMONS)\nSorry, invalid save game format" + INVALID},
        {"screen id", [&](auto& f) { put_int32(f, screen, 7); },
         "Invalid head id. 7 != abcd000d(RSID_WINDOW)\nSorry, invalid save game format" + INVALID},
        {"screen taller than the window", [&](auto& f) { put_int32(f, screen + 4, 40); }, ""},
        {"kind rows", [&](auto& f) { put_int32(f, at(RSID_MAGICITEMS) + 4, 99); },
         "Incorrect number of magic items in block. 99 > 7.Sorry, invalid save game format" + INVALID},
        {"timer slots", [&](auto& f) { put_int32(f, at(RSID_DAEMONS) + 4, 21); },
         "Incorrect number of daemons in block. 21 > 20.Sorry, invalid save game format" + INVALID},
        {"rooms", [&](auto& f) { put_int32(f, rooms, 10); },
         "Incorrect number of rooms in block. 10 > 9.Sorry, invalid save game format" + INVALID},
        {"previous room", [&](auto& f) { put_int32(f, rooms + 4 + 9 * 37, 9); },
         "Room index is out of range. 9 > 8\nSorry, invalid save game format\n" + INVALID},
        {"passages", [&](auto& f) { put_int32(f, rooms + 4 + 9 * 37 + 4, 14); },
         "Incorrect number of rooms in block. 14 > 13.Sorry, invalid save game format" + INVALID},
        {"monster statistics", [&](auto& f) { put_int32(f, at(RSID_MONSTERS) + 4, 27); },
         "Incorrect number of monsters in block. 27 > 26.Sorry, invalid save game format" + INVALID},
        {"pack items", [&](auto& f) { put_int32(f, at(RSID_OBJECTLIST) + 4, 5000); },
         "Incorrect number of items in block. 5000 > 2560.\nSorry, invalid save game format\n" + INVALID},
        {"monsters", [&](auto& f) { put_int32(f, at(RSID_MONSTERLIST) + 4, 99999); },
         "Incorrect number of monsters in block. 99999 > 2560.\nSorry, invalid save game format\n" + INVALID},
        {"timer routine", [&](auto& f) { put_int32(f, at(RSID_DAEMONS) + 12, 42); },
         "Daemon index is out of range. 42 > 9\nSorry, invalid save game format\n" + INVALID},
        {"player off the map", [&](auto& f) { put_plain(f, player + 4, 0, {100}); },
         "Position is off the map. ("},
        {"gold target room", [&](auto& f) { put_int32(f, player + 10, 3); put_int32(f, player + 14, 12); },
         "Room index is out of range. 12 > 8\nSorry, invalid save game format\n" + INVALID},
        {"room of the player", [&](auto& f) { put_int32(f, player + 53, 9); },
         "Room index is out of range. 9 > 8\nSorry, invalid save game format\n" + INVALID},
        {"worn armour", [&](auto& f) { put_int32(f, player + 65 + 33 * std::size_t(pack_length), 30); },
         "Pack index is out of range. 30 > " + std::to_string(pack_length - 1) +
             "\nSorry, invalid save game format\n" + INVALID},
        {"passage number", [&](auto& f) { put_plain(f, map_flags, 0, {0x8f}); },
         "Passage index is out of range. 15 > 12\nSorry, invalid save game format\n" + INVALID},
        {"potion colour", [&](auto& f) { put_int32(f, potions, 99); },
         "String index is out of range. 99 > 27\nSorry, invalid save game format\n" + INVALID},
        {"scroll title length", [&](auto& f) { put_int32(f, HEADER_SIZE + 98, 5000); },
         "String length is out of range. 5000 > 80\nSorry, invalid save game format\n" + INVALID},
    };
    for (const damage& d : cases) {
        SCOPED_TRACE(d.name);
        // A new copy for each case, so that one damage cannot hide behind an earlier one.
        std::vector<uint8_t> damaged = image;
        d.apply(damaged);
        // A patch that happened to write the value already there would test nothing.
        ASSERT_NE(damaged, image);
        restore_outcome outcome = restore_bytes(damaged);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_TRUE(outcome.file_kept);
        EXPECT_EQ(outcome.output.substr(0, d.output.size()), d.output);
        // An empty prefix matches any output, so silence needs a check of its own.
        if (d.output.empty()) {
            EXPECT_EQ(outcome.output, "");
        }
    }
}

// Fixes which identifiers the loader tolerates: a nonsense value in the player's stats or in the
// first object list after the player does not stop the restore. Stricter checking of either would
// fail here.
TEST_F(save_file_checks_test, unchecked_identifiers_still_restore) {
    std::vector<uint8_t> image = real_save();
    std::size_t player = find_int32(image, RSID_THING, HEADER_SIZE);
    for (std::size_t offset : {player + 20 /* the player's stats */, find_int32(image, RSID_OBJECTLIST, player)}) {
        std::vector<uint8_t> damaged = image;
        put_int32(damaged, offset, 0x0BADF00D);
        restore_outcome outcome = restore_bytes(damaged);
        EXPECT_EQ(outcome.status, 0) << outcome.output;
        EXPECT_FALSE(outcome.file_kept) << "a restored file is deleted";
    }
}

}  // namespace
