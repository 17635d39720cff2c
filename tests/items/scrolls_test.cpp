/*
 * Reads scrolls of each kind through read_command and checks the message, whether the kind becomes
 * known and what changed in the game. A parameterised table covers the plain effect of the kinds,
 * and single tests below it take the edge cases. The generator starts from a fixed seed, so a
 * draw_predictor started from the same seed repeats the draws of the reading, and an unchanged
 * seed proves that nothing was drawn. Maps are indexed by x and then y, but the screen calls take
 * y first.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/entity_list.h"
#include "core/game_state.h"
#include "core/item_tables.h"
#include "core/text.h"
#include "display/message_line.h"
#include "display/screen.h"
#include "dungeon/level_map.h"
#include "items/item_test_support.h"
#include "items/pack.h"
#include "items/scrolls.h"
#include "monsters/monster_creation.h"
#include "support/game_fixture.h"

namespace {

// The flags are assigned, not added, so whatever make_monster set is lost; with the default 0 the
// monster is neither awake nor held. Tests that need its letter on the screen draw it themselves.
entity* add_monster(char letter, map_pos where, uint16_t flags = 0) {
    entity* monster = new_entity();
    make_monster(monster, letter, where);
    monster->creature.flags = flags;
    return monster;
}

class read_test : public game_fixture {
protected:
    void SetUp() override {
        game_fixture::SetUp();
        make_one_room_level();
        game.player.creature.stats = game.peak_stats;
        for (int kind = 0; kind < POTION_KIND_COUNT; ++kind)
            game.potion_colours[static_cast<std::size_t>(kind)] = colour_names[static_cast<std::size_t>(kind)];
        // Every kind gets the same title, so a test cannot tell kinds apart by an unknown scroll's
        // name.
        for (int kind = 0; kind < SCROLL_KIND_COUNT; ++kind) copy_text(game.scroll_titles[kind], "zim zok", NAME_SIZE);
        // Checks compare against this value to show that a kind made no random draw.
        game.rng_seed = 777;
    }
    entity* give(char item_class, int kind, int quantity = 1, uint16_t flags = 0) {
        entity* item = make_item(item_class, kind, quantity, flags);
        add_to_pack(item, true);
        // The pack counts each scroll or potion of a stack, and add_to_pack has counted one. A
        // stack of 2 therefore adds 1 more and gives a pack_count of 2.
        if (item_class == SCROLL || item_class == POTION) game.pack_count += quantity - 1;
        return item;
    }
    // Reads with the message line free, as the command loop leaves it.
    void read(const std::string& keys) {
        show_message("");
        run_with_keys(keys, read_command);
    }
    void draw_room() {
        for (int x = 5; x < 21; ++x)
            for (int y = 5; y < 13; ++y) put_char(y, x, game.map_chars[x][y]);
        // Drawn last, or the floor under the player would overwrite it.
        put_char(game.player.creature.location.y, game.player.creature.location.x, '@');
    }
    // Leaves out the message line at the top and the last line of the screen, so two snapshots
    // differ only if the map part does.
    std::string map_rows() const {
        std::string text;
        for (int line = 1; line < screen_lines() - 1; ++line) text += row(line) + "\n";
        return text;
    }
};

int monster_count() {
    int n = 0;
    for (entity* m = game.level_monsters; m != nullptr; m = m->next) ++n;
    return n;
}

// The last message when the effect itself says nothing, as when no armour is worn or a teleport
// ends in the same room.
constexpr const char* VANISHES = "As you read the scroll, it vanishes";

struct scroll_case {
    int kind;
    const char* message;  // the last message the reading leaves
    bool known;
    // May be null. It runs after the scroll is in the pack, so what it adds can push the scroll to
    // a later letter.
    std::function<void()> prepare;
    std::function<void(draw_predictor&)> check;  // given the draws the reading makes
    // The space clears the --More-- between the vanishing line and the message of the effect.
    // Kinds that ask for a choice add more keys.
    const char* keys = " ";  // typed after the scroll's letter
};

class scroll_kinds_test : public read_test, public ::testing::WithParamInterface<scroll_case> {};

TEST_P(scroll_kinds_test, each_kind_has_its_effect_message_and_known_rule) {
    const scroll_case& c = GetParam();
    give(SCROLL, c.kind);
    if (c.prepare) c.prepare();
    // Taken after prepare and before the reading, so that its first draw matches the reading's
    // first draw even if prepare used the generator.
    draw_predictor draws(game.rng_seed);
    // Other items may sort ahead of the scroll, so its letter is looked up. The loop has no end
    // check and relies on the scroll given above.
    entity* scroll = game.player.creature.carried;
    while (scroll->item.item_class != SCROLL) scroll = scroll->next;
    read(pack_letter(scroll) + std::string(c.keys));
    EXPECT_EQ(message_line(), c.message);
    EXPECT_EQ(game.scroll_known[static_cast<std::size_t>(c.kind)], c.known);
    // One scroll was given, so none may be left, whatever its effect was.
    for (entity* item = game.player.creature.carried; item != nullptr; item = item->next)
        EXPECT_NE(item->item.item_class, SCROLL) << "the scroll is still in the pack";
    c.check(draws);
}

const uint16_t& player_flags() { return game.player.creature.flags; }

INSTANTIATE_TEST_SUITE_P(
    scrolls, scroll_kinds_test,
    ::testing::Values(
        scroll_case{S_MONSTER_CONFUSION, "Your hands begin to glow red", false, nullptr,
                    [](draw_predictor&) { EXPECT_TRUE(player_flags() & CR_CONFUSE_ON_HIT); }},
        scroll_case{S_MAGIC_MAPPING, "Oh, now this scroll has a map on it", true,
                    [] {
                        // Clearing the flag makes this square of the right wall a secret door.
                        // Reading must draw it as '+' and mark it both known and mapped.
                        game.map_flags[20][8] &= static_cast<uint8_t>(~PLACE_KNOWN);  // a hidden door
                        for (int x = 21; x < 26; ++x) game.map_chars[x][8] = '#';
                        game.map_chars[15][10] = '%';
                        game.map_chars[14][6] = '^';
                        lay_item(make_item(POTION, P_HEALING), 16, 6);
                    },
                    [](draw_predictor&) {
                        EXPECT_EQ(game.map_chars[20][8], '+');
                        EXPECT_EQ(game.map_flags[20][8] & (PLACE_KNOWN | PLACE_MAPPED), PLACE_KNOWN | PLACE_MAPPED);
                        EXPECT_TRUE(game.map_flags[23][8] & PLACE_MAPPED);
                        // The stairs are drawn, but unlike the door and the corridor they do not
                        // get the mapped flag.
                        EXPECT_FALSE(game.map_flags[15][10] & PLACE_MAPPED);
                        EXPECT_EQ(char_at(8, 20), '+');
                        EXPECT_EQ(char_at(8, 23), '#');
                        EXPECT_EQ(char_at(10, 15), '%');
                        EXPECT_EQ(char_at(5, 5), '-');
                        EXPECT_EQ(char_at(6, 5), '|');
                        // Floor, traps and items stay unseen.
                        EXPECT_EQ(char_at(6, 6), ' ');
                        EXPECT_EQ(char_at(6, 14), ' ');
                        EXPECT_EQ(char_at(6, 16), ' ');
                    }},
        scroll_case{S_HOLD_MONSTER, VANISHES, false,
                    [] {
                        // The player stands at (10, 8). The first two monsters are 2 squares away
                        // in both directions and are held; the third is 3 columns away and out of
                        // reach.
                        add_monster('K', at(12, 10), CR_AWAKE);
                        add_monster('J', at(8, 6), CR_AWAKE);
                        add_monster('B', at(13, 8), CR_AWAKE);
                    },
                    [](draw_predictor&) {
                        // Masking both bits checks two things at once: the held flag is set and
                        // the awake flag is gone.
                        EXPECT_EQ(monster_on(at(12, 10))->creature.flags & (CR_AWAKE | CR_HELD), CR_HELD);
                        EXPECT_EQ(monster_on(at(8, 6))->creature.flags & (CR_AWAKE | CR_HELD), CR_HELD);
                        EXPECT_EQ(monster_on(at(13, 8))->creature.flags & (CR_AWAKE | CR_HELD), CR_AWAKE);
                    }},
        scroll_case{S_SLEEP, "You fall asleep", true, [] { game.helpless_turns = 3; },
                    [](draw_predictor& d) {
                        d.next(1);  // the spread's own draw
                        // The sleep is added to the 3 turns already there, not put in their place.
                        // A draw of 2, for instance, gives 3 + 2 + 4 = 9.
                        EXPECT_EQ(game.helpless_turns, 3 + d.next(5) + 4);
                        EXPECT_FALSE(player_flags() & CR_AWAKE);
                    }},
        scroll_case{S_ENCHANT_ARMOUR, "Your armor glows faintly for a moment", false,
                    [] {
                        entity* mail = make_item(ARMOUR, A_RING_MAIL, 1, IT_CURSED);
                        mail->item.ac_or_charges = 7;
                        add_to_pack(mail, true);
                        game.worn_armour = mail;
                    },
                    [](draw_predictor&) {
                        // Lower is better for armour, so the enchantment takes 7 down to 6. It
                        // lifts the curse as well.
                        EXPECT_EQ(game.worn_armour->item.ac_or_charges, 6);
                        EXPECT_FALSE(game.worn_armour->item.flags & IT_CURSED);
                    }},
        scroll_case{S_ENCHANT_ARMOUR, VANISHES, false, nullptr,
                    [](draw_predictor&) { EXPECT_EQ(game.pack_count, 0); }},
        scroll_case{S_IDENTIFY, "A potion of healing(clear)", true,
                    [] { add_to_pack(make_item(POTION, P_HEALING), true); },
                    [](draw_predictor&) { EXPECT_TRUE(game.potion_known[P_HEALING]); }, "  a"},
        scroll_case{S_SCARE_MONSTER, "You hear maniacal laughter in the distance", false, nullptr,
                    [](draw_predictor&) { EXPECT_EQ(game.rng_seed, 777); }},
        scroll_case{S_GOLD_DETECTION, "You feel a pull downward", false,
                    [] { lay_item(make_item(POTION, P_HEALING), 16, 6); },
                    [](draw_predictor&) { EXPECT_EQ(game.rng_seed, 777); }},
        scroll_case{S_TELEPORTATION, VANISHES, false, nullptr,
                    [](draw_predictor&) {
                        // The level has a single room, so the player lands in it again and the
                        // kind stays unknown. The changed seed is the sign that a new place was
                        // drawn.
                        EXPECT_EQ(game.player.creature.room_ref, &game.room_table[0]);
                        EXPECT_NE(game.rng_seed, 777);
                    }},
        scroll_case{S_ENCHANT_WEAPON, "Your mace glows blue for a moment", false,
                    [] {
                        entity* mace = make_item(WEAPON, W_MACE, 1, IT_CURSED);
                        add_to_pack(mace, true);
                        game.wielded_weapon = mace;
                    },
                    [](draw_predictor& d) {
                        const item_view& mace = game.wielded_weapon->item;
                        bool to_hit = d.next(2) == 0;
                        // One draw decides which bonus goes up: 0 raises the hit bonus, 1 the
                        // damage bonus. Both are checked, so the one not chosen must still be 0.
                        EXPECT_EQ(mace.hit_bonus, to_hit ? 1 : 0);
                        EXPECT_EQ(mace.damage_bonus, to_hit ? 0 : 1);
                        EXPECT_FALSE(mace.flags & IT_CURSED);
                    }},
        scroll_case{S_CREATE_MONSTER, VANISHES, false, nullptr,
                    [](draw_predictor&) {
                        // ASSERT rather than EXPECT, because the next line follows the list head,
                        // which is null when no monster was made.
                        ASSERT_EQ(monster_count(), 1);
                        const creature_view& made = game.level_monsters->creature;
                        EXPECT_TRUE(next_to(made.location, game.player.creature.location));
                        EXPECT_FALSE(made.location == game.player.creature.location);
                        // These are the first five letters of the monster order, the same order
                        // the genocide case checks in full.
                        EXPECT_NE(std::string("KJBSH").find(made.letter), std::string::npos) << made.letter;
                    }},
        scroll_case{S_REMOVE_CURSE, "You feel as if somebody is watching over you", false,
                    [] {
                        for (char cls : {ARMOUR, WEAPON, RING, RING}) add_to_pack(make_item(cls, 0, 1, IT_CURSED), true);
                        game.worn_armour = pack_item(0)->item.item_class == ARMOUR ? pack_item(0) : nullptr;
                        for (entity* e = game.player.creature.carried; e != nullptr; e = e->next) {
                            if (e->item.item_class == ARMOUR) game.worn_armour = e;
                            if (e->item.item_class == WEAPON) game.wielded_weapon = e;
                            // The conditional yields the pointer to assign to: the first ring
                            // found goes on the left hand and the second, with the left now
                            // filled, on the right.
                            if (e->item.item_class == RING) (game.left_ring ? game.right_ring : game.left_ring) = e;
                        }
                    },
                    [](draw_predictor&) {
                        for (entity* e : {game.worn_armour, game.wielded_weapon, game.left_ring, game.right_ring}) {
                            // Checked before the flags are read through the pointer, and it also
                            // shows that prepare filled all four places.
                            ASSERT_NE(e, nullptr);
                            EXPECT_FALSE(e->item.flags & IT_CURSED) << e->item.item_class;
                        }
                    }},
        scroll_case{S_AGGRAVATE_MONSTERS, "You hear a high pitched humming noise", false,
                    [] { add_monster('K', at(18, 10), CR_HELD); },
                    [](draw_predictor&) {
                        EXPECT_EQ(monster_on(at(18, 10))->creature.flags & (CR_AWAKE | CR_HELD), CR_AWAKE);
                    }},
        scroll_case{S_BLANK_PAPER, "This scroll seems to be blank", false, nullptr,
                    [](draw_predictor&) { EXPECT_EQ(game.rng_seed, 777); }},
        scroll_case{S_GENOCIDE, "There will be no more kobolds", true,
                    [] {
                        // The kobolds are made before and after another monster, so the removal
                        // has to carry on past the first match and spare the one between.
                        add_monster('K', at(18, 10));
                        add_monster('J', at(16, 6));
                        add_monster('K', at(12, 7));
                    },
                    [](draw_predictor&) {
                        ASSERT_EQ(monster_count(), 1);
                        EXPECT_EQ(game.level_monsters->creature.letter, 'J');
                        EXPECT_EQ(monster_on(at(12, 7)), nullptr);
                        // The K is blanked out and the string keeps its length, so the other
                        // letters stay at their positions. The wanderer table is treated the same
                        // way.
                        EXPECT_STREQ(game.monster_letters, " JBSHEAOZGLCRQNYTWFIXUMVPD");
                        EXPECT_STREQ(game.wanderer_letters, " JBSH AOZG CRQ YTW IXU VP ");
                    },
                    "  k"}),
    [](const ::testing::TestParamInfo<scroll_case>& info) {
        // Test names may not contain spaces, and they must be unique. The index keeps the two
        // enchant armour rows apart.
        std::string name = scroll_kind_defaults[static_cast<std::size_t>(info.param.kind)].name;
        for (char& ch : name)
            if (ch == ' ') ch = '_';
        return name + "_" + std::to_string(info.index);
    });

TEST_F(read_test, identify_with_nothing_else_in_the_pack_insists_and_may_name_the_scroll_itself) {
    give(SCROLL, S_IDENTIFY);
    // The a reads the scroll, two spaces clear the messages before the choice, and the third
    // clears the complaint that follows the cancel. The last a names the scroll itself, which is
    // still in the pack at that moment. The third space also ends the hex escape, which would
    // otherwise swallow the a as a digit.
    read("a  \x07 a");  // Ctrl-G cancels the choice as Escape does
    EXPECT_TRUE(game.scroll_known[S_IDENTIFY]);
    EXPECT_EQ(message_line(), "A scroll of identify");
    EXPECT_EQ(game.player.creature.carried, nullptr);
    EXPECT_EQ(game.pack_count, 0);
}

TEST_F(read_test, identify_asks_again_after_a_cancelled_choice) {
    give(SCROLL, S_IDENTIFY);
    give(POTION, P_POISON);
    // The potion sorts first, so the scroll is b). The keys end at the cancel, which leaves the
    // complaint on the line and the potion unidentified.
    read("b  \x1b");
    EXPECT_EQ(message_line(), "You must identify something--More--");
    EXPECT_FALSE(game.potion_known[P_POISON]);
}

TEST_F(read_test, teleportation_into_another_room_is_known) {
    room& far_room = game.room_table[8];
    carve_plain_room(far_room, at(50, 14), at(10, 6));
    // Which seeds lead to the far room is not known beforehand, so they are tried in turn, with a
    // new scroll for each. Until one leaves the first room the kind must stay unknown.
    for (int seed = 1; seed < 200; ++seed) {
        give(SCROLL, S_TELEPORTATION);
        game.rng_seed = seed;
        const room* before = game.player.creature.room_ref;
        read("a");
        if (game.player.creature.room_ref != before) {
            EXPECT_TRUE(game.scroll_known[S_TELEPORTATION]);
            EXPECT_EQ(room_at(game.player.creature.location), &far_room);
            return;
        }
        EXPECT_FALSE(game.scroll_known[S_TELEPORTATION]);
    }
    FAIL() << "no teleport left the first room";
}

TEST_F(read_test, create_monster_skips_blocked_squares_and_a_scare_monster_scroll) {
    // Walls and monsters around the player but for two squares, one of them
    // holding a scroll of scare monster.
    game.player.creature.location = at(6, 6);
    // From the corner at (6, 6) the walls leave three squares. The bat takes (7, 7) and the scroll
    // bars (6, 7), so the new monster can go nowhere but (7, 6).
    add_monster('B', at(7, 7));
    entity* scare = lay_item(make_item(SCROLL, S_SCARE_MONSTER), 6, 7);
    (void)scare;
    give(SCROLL, S_CREATE_MONSTER);
    read("a");
    ASSERT_EQ(monster_count(), 2);
    EXPECT_EQ(game.level_monsters->creature.location, at(7, 6));

    give(SCROLL, S_CREATE_MONSTER);
    // The monster just made now fills the last free square, so this reading creates nothing and
    // says so.
    read("a ");
    EXPECT_EQ(monster_count(), 2);
    EXPECT_EQ(message_line(), "You hear a faint cry of anguish in the distance");
}

TEST_F(read_test, create_monster_chooses_among_the_free_squares_alike) {
    // Eight free squares: the n-th replaces the choice when its R(n) is 0.
    draw_predictor d(game.rng_seed);
    map_pos expected{};
    int n = 0;
    // Rows outside and columns inside: the order must be that of the reading, or the draws fall on
    // other squares. The middle square is skipped before the draw. R(1) is 0, so the first square
    // is always taken at first; the third, for example, ends up chosen with 1/3 * 3/4 * 4/5 * ...
    // * 7/8 = 1/8, the same as the rest.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if ((dx != 0 || dy != 0) && d.next(++n) == 0) expected = at(10 + dx, 8 + dy);
    give(SCROLL, S_CREATE_MONSTER);
    read("a");
    ASSERT_EQ(monster_count(), 1);
    EXPECT_EQ(game.level_monsters->creature.location, expected);
}

TEST_F(read_test, enchant_weapon_without_a_weapon_in_hand_is_a_loss) {
    entity* potion = give(POTION, P_HEALING);
    // An empty hand and a wielded potion must give the same answer. The cast gives both list
    // elements one type, which the loop needs to deduce its list.
    for (entity* held : {static_cast<entity*>(nullptr), potion}) {
        game.wielded_weapon = held;
        give(SCROLL, S_ENCHANT_WEAPON);
        read(std::string(1, pack_letter(pack_item(0)->item.item_class == SCROLL ? pack_item(0) : pack_item(1))) + " ");
        EXPECT_EQ(message_line(), "You feel a strange sense of loss");
    }
}

TEST_F(read_test, a_wielded_scroll_read_leaves_nothing_wielded) {
    // A stack of two, so the entity outlives the reading and its quantity can be checked. The hand
    // is emptied even though one scroll remains.
    entity* scroll = give(SCROLL, S_BLANK_PAPER, 2);
    game.wielded_weapon = scroll;
    read("a ");
    EXPECT_EQ(game.wielded_weapon, nullptr);
    EXPECT_EQ(scroll->item.quantity, 1);
    EXPECT_EQ(game.pack_count, 1);
}

TEST_F(read_test, gold_detection_shows_the_floor_gold_only_and_leaves_the_map_as_it_was) {
    draw_room();
    // Saved before the gold is laid, since the gold may show on the overlay but must not reach the
    // map below it.
    std::string before = map_rows();
    entity* gold = lay_item(make_item(GOLD, 0), 15, 6);
    gold->item.ac_or_charges = 30;
    entity* leprechaun = add_monster('L', at(18, 11));
    // Gold carried by a monster must not be shown, so this square stays blank on the overlay.
    list_attach(leprechaun->creature.carried, make_item(GOLD, 0));
    give(SCROLL, S_GOLD_DETECTION);
    read("a  ");
    EXPECT_TRUE(game.scroll_known[S_GOLD_DETECTION]);
    EXPECT_EQ(trimmed(terminal.overlay_row(0)), "You begin to feel greedy and you sense gold.--More--");
    EXPECT_EQ(terminal.overlay_row(6)[15], '*');
    EXPECT_EQ(terminal.overlay_row(11)[18], ' ');
    refresh_window();
    EXPECT_EQ(map_rows(), before);
}

TEST_F(read_test, magic_mapping_on_the_smallest_screen_stays_on_it) {
    terminal.close();
    terminal.open(22, 70);
    make_one_room_level();
    // The corridor runs to column 79 but the screen ends at column 69, and the lone square in row
    // 25 lies below its 22 lines. Squares off the screen must be neither drawn nor marked as
    // mapped.
    for (int x = 21; x < 80; ++x) game.map_chars[x][8] = '#';
    game.map_chars[30][25] = '#';
    give(SCROLL, S_MAGIC_MAPPING);
    read("a ");
    EXPECT_EQ(char_at(8, 69), '#');
    EXPECT_TRUE(game.map_flags[69][8] & PLACE_MAPPED);
    EXPECT_FALSE(game.map_flags[70][8] & PLACE_MAPPED);
    EXPECT_FALSE(game.map_flags[30][25] & PLACE_MAPPED);
}

TEST_F(read_test, magic_mapping_leaves_a_monster_in_sight_on_the_screen) {
    draw_room();
    game.map_chars[21][8] = '#';
    entity* snake = add_monster('S', at(21, 8));
    put_char(8, 21, 'S');
    snake->creature.under_char = ' ';
    give(SCROLL, S_MAGIC_MAPPING);
    read("a ");
    EXPECT_EQ(char_at(8, 21), 'S');
    // The corridor goes under the snake rather than over it, so it will appear when the snake
    // moves away.
    EXPECT_EQ(snake->creature.under_char, '#');
}

TEST_F(read_test, what_is_not_a_scroll_is_refused_but_takes_the_turn) {
    for (bool terse : {false, true}) {
        game.terse = terse;
        give(FOOD, F_RATION);
        // Set by hand because no command loop runs here; the refusal must not clear it.
        game.command_took_time = true;
        read("a");
        EXPECT_EQ(message_line(), terse ? "Nothing to read" : "There is nothing on it to read");
        EXPECT_TRUE(game.command_took_time);
        EXPECT_EQ(game.pack_count, 1);
        // Both passes expect a single item. Freeing the list does not reset the count, so that is
        // done separately.
        free_list(game.player.creature.carried);
        game.pack_count = 0;
    }
}

TEST_F(read_test, a_kind_outside_the_table_is_refused_and_kept) {
    // One past the last kind and a negative one test both ends of the range check. The braces turn
    // the constant into an int to match -3.
    for (int kind : {int{SCROLL_KIND_COUNT}, -3}) {
        entity* odd = give(SCROLL, kind);
        read("a ");
        EXPECT_EQ(message_line(), "What a puzzling scroll!");
        // The same entity must still be there: a refused scroll is not used up.
        EXPECT_EQ(pack_item(0), odd);
        EXPECT_EQ(game.pack_count, 1);
        free_list(game.player.creature.carried);
        game.pack_count = 0;
    }
}

TEST_F(read_test, askme_names_an_unknown_kind_after_reading) {
    game.askme = true;
    give(SCROLL, S_BLANK_PAPER);
    // After the letter, two spaces clear the messages; the rest is typed at the naming prompt and
    // ended by the newline.
    read("a  empty\n");
    EXPECT_STREQ(game.scroll_guesses[S_BLANK_PAPER], "empty");
}

}  // namespace
