/*
 * Tests the wizard's commands for making, identifying, charging and listing items. Most tests type
 * a key script through play() and then look at the message line, the pack list and the game's
 * counters; a few call a routine directly, so that no turn runs around it. A script that stops in
 * the middle of a prompt is deliberate: the run ends there and leaves the prompt on the screen to
 * be compared. Tests that refuse an item also compare entity_count, which shows whether its record
 * was released.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "combat/experience.h"
#include "core/entity_list.h"
#include "core/game_state.h"
#include "core/item_tables.h"
#include "core/random.h"
#include "display/key_input.h"
#include "display/message_line.h"
#include "display/screen.h"
#include "items/pack.h"
#include "wizard/wizard_commands.h"
#include "support/game_fixture.h"

namespace {

class create_item_test : public game_fixture {
protected:
    // The fruit name and wizard mode are set after the new game is made, so that start-up cannot
    // replace them. The name is fixed because one case below expects "slime-mold" in the message.
    void SetUp() override {
        game_fixture::SetUp();
        start_new_game(8080);
        std::strcpy(game.fruit_name, "slime-mold");
        game.wizard_mode = true;
    }

    // The last pack item of a class and kind.
    static entity* find_in_pack(char item_class, int kind) {
        entity* found = nullptr;
        for (entity* e = game.player.creature.carried; e != nullptr; e = e->next)
            if (e->item.item_class == item_class && e->item.kind == kind) found = e;
        return found;
    }

    // Counts the records in the list and not game.pack_count. The full-pack test sets that counter
    // by hand, so the two can differ.
    static int pack_items() {
        int n = 0;
        for (entity* e = game.player.creature.carried; e != nullptr; e = e->next) ++n;
        return n;
    }
};

// Turns a key code into a string, so that a following + joins text instead of adding numbers.
std::string key_text(int key) { return std::string(1, static_cast<char>(key)); }

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(create_item_test, one_item_of_each_class_is_made_and_identified) {
    struct class_case {
        std::string keys;
        char item_class;
        int kind;
        std::string before;
        std::string after;
    };
    // The keys are the command, the class, the kind and, where asked for, the blessing. Kinds
    // count on from 9 into letters, so the d in "C/d" is 13. Gold takes an amount ended by a
    // newline: "C*072" is kind 0 and then 72 pieces.
    const class_case cases[] = {
        {"C!3", POTION, P_GAIN_STRENGTH, "potion", "potion of gain strength("},
        {"C?5", SCROLL, S_IDENTIFY, "scroll", "scroll of identify"},
        {"C:1", FOOD, F_FRUIT, "slime-mold", "slime-mold"},
        {"C)1n", WEAPON, W_LONG_SWORD, "long sword", "+0,+0 long sword"},
        {"C]4n", ARMOUR, A_CHAIN_MAIL, "chain mail", "+0 chain mail [armor class 5]"},
        {"C=9", RING, R_REGENERATION, "ring", "ring of regeneration("},
        {"C/d", STICK, WS_CANCELLATION, "", "of cancellation ["},
        {"C*072\n ", GOLD, 0, "72 pieces of gold", "72 pieces of gold"},
    };
    for (const class_case& c : cases) {
        // Taken afresh for each case, as all the items go into the same pack.
        int before_count = game.pack_count;
        play(c.keys);
        entity* item = find_in_pack(c.item_class, c.kind);
        ASSERT_NE(item, nullptr) << c.keys;
        EXPECT_EQ(game.pack_count, before_count + 1) << c.keys;
        EXPECT_EQ(item->item.quantity, 1) << c.keys;
        EXPECT_TRUE(has(message_line(), "You now have ")) << message_line();
        EXPECT_TRUE(has(message_line(), c.before)) << message_line();

        // Identifying the new item by its pack letter changes its name in the message from
        // c.before to c.after.
        play(key_text(CTRL('W')) + pack_letter(item));
        EXPECT_TRUE(has(message_line(), c.after)) << c.keys << ": " << message_line();
    }
    EXPECT_TRUE(game.potion_known[P_GAIN_STRENGTH]);
    EXPECT_TRUE(game.scroll_known[S_IDENTIFY]);
    EXPECT_TRUE(game.ring_known[R_REGENERATION]);
    EXPECT_TRUE(game.stick_known[WS_CANCELLATION]);
    EXPECT_TRUE(find_in_pack(STICK, WS_CANCELLATION)->item.flags & IT_KNOWN);
    EXPECT_TRUE(find_in_pack(WEAPON, W_LONG_SWORD)->item.flags & IT_KNOWN);
    // Gold keeps its amount in ac_or_charges, while its quantity stays 1 as checked in the loop.
    EXPECT_EQ(find_in_pack(GOLD, 0)->item.ac_or_charges, 72);
}

TEST_F(create_item_test, the_prompts_come_in_order) {
    // Each script stops one key short of an answer, so the prompt it reached is still on the
    // message line. The next play() starts over with a new C.
    play("C");
    EXPECT_EQ(message_line(), "Type of item:");
    play("C]");
    EXPECT_EQ(message_line(), "Which ] do you want? (0-f)");
    play("C]2");
    EXPECT_EQ(message_line(), "Blessing? (+,-,n)");
    play("C*0");
    EXPECT_EQ(message_line(), "How much?");
}

TEST_F(create_item_test, blessings_and_curses_move_the_bonuses) {
    play("C)4-");
    entity* dagger = find_in_pack(WEAPON, W_DAGGER);
    ASSERT_NE(dagger, nullptr);
    EXPECT_TRUE(dagger->item.flags & IT_CURSED) << "the curse outlives the weapon data";
    EXPECT_TRUE(dagger->item.flags & IT_MISSILE);
    // A curse takes 1 to 3 off the hit bonus and a blessing adds as much. Starting from +0, the
    // dagger ends at -3 to -1 and the spear at 1 to 3.
    EXPECT_GE(dagger->item.hit_bonus, -3);
    EXPECT_LE(dagger->item.hit_bonus, -1);

    play("C)9+");
    entity* spear = find_in_pack(WEAPON, W_SPEAR);
    ASSERT_NE(spear, nullptr);
    EXPECT_FALSE(spear->item.flags & IT_CURSED);
    EXPECT_GE(spear->item.hit_bonus, 1);
    EXPECT_LE(spear->item.hit_bonus, 3);

    // Lower armour class is better, so the signs turn round: a curse adds 1 to 3 and a blessing
    // subtracts it. Plate mail goes from 3 to between 4 and 6, leather from 8 to between 5 and 7.
    play("C]7-");
    entity* cursed_mail = find_in_pack(ARMOUR, A_PLATE_MAIL);
    ASSERT_NE(cursed_mail, nullptr);
    EXPECT_TRUE(cursed_mail->item.flags & IT_CURSED);
    EXPECT_GE(cursed_mail->item.ac_or_charges, 4);
    EXPECT_LE(cursed_mail->item.ac_or_charges, 6);

    play("C]0+");
    entity* leather = find_in_pack(ARMOUR, A_LEATHER);
    ASSERT_NE(leather, nullptr);
    EXPECT_GE(leather->item.ac_or_charges, 5);
    EXPECT_LE(leather->item.ac_or_charges, 7);

    // A cursed ring of this kind is exactly -1, with no range, while the uncursed one below gets 1
    // or 2.
    play("C=0-");
    entity* protection = find_in_pack(RING, R_PROTECTION);
    ASSERT_NE(protection, nullptr);
    EXPECT_TRUE(protection->item.flags & IT_CURSED);
    EXPECT_EQ(protection->item.ac_or_charges, -1);

    play("C=8n");
    entity* damage = find_in_pack(RING, R_INCREASE_DAMAGE);
    ASSERT_NE(damage, nullptr);
    EXPECT_FALSE(damage->item.flags & IT_CURSED);
    EXPECT_GE(damage->item.ac_or_charges, 1);
    EXPECT_LE(damage->item.ac_or_charges, 2);

    // These two kinds ask for no blessing, so the second C follows at once and is read as a new
    // command. They come out cursed all the same.
    play("C=bC=6");
    EXPECT_TRUE(find_in_pack(RING, R_TELEPORTATION)->item.flags & IT_CURSED);
    EXPECT_TRUE(find_in_pack(RING, R_AGGRAVATE_MONSTER)->item.flags & IT_CURSED);
}

// Checks the order and number of random draws by replaying them. After the item is made, the seed
// is set back and the expected rnd() calls are repeated by hand; equal values and an equal final
// seed show that nothing else was drawn.
TEST_F(create_item_test, the_blessing_is_drawn_after_the_kinds_own_draws) {
    const int32_t seed = 123457;
    game.rng_seed = seed;
    // Calling create_item directly keeps the draws of a game turn out of the count. The script
    // therefore starts at the class, without the C.
    run_with_keys(")6+", create_item);
    entity* darts = find_in_pack(WEAPON, W_DART);
    ASSERT_NE(darts, nullptr);
    // Saved before the seed is set back, because the replay below overwrites it.
    const int32_t after = game.rng_seed;

    game.rng_seed = seed;
    // The quantity, 8 to 15, is drawn before the bonus. Swapping these two lines would give each
    // the other's draw and break the comparison.
    const int quantity = rnd(8) + 8;
    const int bonus = rnd(3) + 1;
    EXPECT_EQ(darts->item.quantity, quantity);
    EXPECT_EQ(darts->item.hit_bonus, bonus);
    EXPECT_EQ(after, game.rng_seed) << "no other draw";

    msg_column = 0;
    game.rng_seed = seed;
    run_with_keys("]2-", create_item);
    entity* mail = find_in_pack(ARMOUR, 2);
    ASSERT_NE(mail, nullptr);
    const int32_t after_mail = game.rng_seed;
    game.rng_seed = seed;
    // Armour has a single draw, for the curse, which is added to the class from its table.
    EXPECT_EQ(mail->item.ac_or_charges, armour_kinds[2].armour_class + rnd(3) + 1);
    EXPECT_EQ(after_mail, game.rng_seed);

    msg_column = 0;
    game.rng_seed = seed;
    run_with_keys("=7n", create_item);
    entity* ring = find_in_pack(RING, R_DEXTERITY);
    ASSERT_NE(ring, nullptr);
    const int32_t after_ring = game.rng_seed;
    game.rng_seed = seed;
    // An unblessed, uncursed ring still makes one draw, for a bonus of 1 or 2.
    EXPECT_EQ(ring->item.ac_or_charges, rnd(2) + 1);
    EXPECT_EQ(after_ring, game.rng_seed);
}

TEST_F(create_item_test, grouped_weapons_and_sticks_get_their_kinds_set_up) {
    play("C)3n");
    entity* arrows = find_in_pack(WEAPON, W_ARROW);
    ASSERT_NE(arrows, nullptr);
    EXPECT_GE(arrows->item.quantity, 8);
    // A missile group other than 0 shows that the arrows were set up as a bunch, and not just
    // given a quantity.
    EXPECT_NE(arrows->item.missile_group, 0);

    play("C/0");
    entity* light = find_in_pack(STICK, WS_LIGHT);
    ASSERT_NE(light, nullptr);
    EXPECT_GE(light->item.ac_or_charges, 10);
    EXPECT_LE(light->item.ac_or_charges, 19);
}

// Most keys here are the first one past the table: e is 14 where potions end at 13, and a is 10
// where weapons end at 9. The z and the ! are no kind at all, and get the same message.
TEST_F(create_item_test, a_kind_past_the_end_of_its_table_is_refused) {
    const struct {
        std::string keys;
        std::string message;
    } cases[] = {
        {"C!e", "The kinds of ! go from 0 to 13"},
        {"C?f", "The kinds of ? go from 0 to 14"},
        {"C:2", "The kinds of : go from 0 to 1"},
        {"C)a", "The kinds of ) go from 0 to 9"},
        {"C]8", "The kinds of ] go from 0 to 7"},
        {"C=z", "The kinds of = go from 0 to 13"},
        {"C/!", "The kinds of / go from 0 to 13"},
    };
    for (const auto& c : cases) {
        int items = pack_items();
        // The record exists before the kind is known to be bad, so a refusal that forgot to
        // release it would leave this count one higher.
        int records = entity_count;
        play(c.keys);
        EXPECT_EQ(message_line(), c.message) << c.keys;
        EXPECT_EQ(pack_items(), items) << c.keys;
        EXPECT_EQ(entity_count, records) << c.keys << ": the record is released";
    }
}

TEST_F(create_item_test, a_full_pack_refuses_the_item_and_releases_it) {
    // Only the counter says the pack is full; the list keeps its few starting items, so
    // pack_items() must not change.
    game.pack_count = MAX_PACK;
    int records = entity_count;
    int items = pack_items();
    play("C!0");
    EXPECT_EQ(message_line(), "You can't carry anything else");
    EXPECT_EQ(pack_items(), items);
    EXPECT_EQ(entity_count, records);

    // The spaces answer the "--More--"s of the nine new levels and of the
    // two refused gifts.
    play(key_text(CTRL('H')) + std::string(10, ' '));
    EXPECT_EQ(game.player.creature.stats.level, 10);
    EXPECT_EQ(message_line(), "You can't carry anything else");
    EXPECT_EQ(entity_count, records);
    // The starting weapon has to stay in hand when the gift is refused. Wielding the refused sword
    // would leave a pointer to a released record.
    EXPECT_NE(game.wielded_weapon, nullptr);
    EXPECT_NE(game.wielded_weapon->item.kind, W_TWO_HANDED_SWORD) << "no weapon outside the pack";
}

TEST_F(create_item_test, ctrl_h_raises_nine_levels_and_arms_the_wizard) {
    int items = pack_items();
    // Each new level is announced; the spaces answer the "--More--"s.
    play(key_text(CTRL('H')) + std::string(8, ' '));
    // Nine levels up from 1 is 10. The nine announcements have eight "--More--"s between them, and
    // the last one stays on the line.
    EXPECT_EQ(game.player.creature.stats.level, 10);
    EXPECT_EQ(message_line(), "Welcome to level 10");
    // Index 8 is the ninth threshold, the one that leads to level 10, so experience has to keep up
    // with the level.
    EXPECT_GE(game.player.creature.stats.experience, experience_thresholds[8]);
    EXPECT_EQ(pack_items(), items + 2);
    entity* sword = game.wielded_weapon;
    ASSERT_NE(sword, nullptr);
    EXPECT_EQ(sword->item.item_class, WEAPON);
    EXPECT_EQ(sword->item.kind, W_TWO_HANDED_SWORD);
    EXPECT_STREQ(sword->item.wield_damage, "4d4");
    EXPECT_EQ(sword->item.hit_bonus, 1);
    EXPECT_EQ(sword->item.damage_bonus, 1);
    entity* mail = game.worn_armour;
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(mail->item.item_class, ARMOUR);
    EXPECT_EQ(mail->item.kind, A_PLATE_MAIL);
    EXPECT_EQ(mail->item.ac_or_charges, -5);
    EXPECT_TRUE(mail->item.flags & IT_KNOWN);
    // The wielded and worn pointers must be the very records in the pack, not copies of them.
    EXPECT_EQ(find_in_pack(WEAPON, W_TWO_HANDED_SWORD), sword);
    EXPECT_EQ(find_in_pack(ARMOUR, A_PLATE_MAIL), mail);
}

TEST_F(create_item_test, ctrl_n_fills_a_wand_to_ten_thousand_charges) {
    play("C/6");
    entity* wand = find_in_pack(STICK, WS_MAGIC_MISSILE);
    ASSERT_NE(wand, nullptr);
    // Without a letter the command stops at its question, and the wand is not charged yet.
    play(key_text(CTRL('N')));
    EXPECT_EQ(message_line(), "Which object do you want to charge? (* for list):");
    play(key_text(CTRL('N')) + pack_letter(wand));
    EXPECT_EQ(wand->item.ac_or_charges, 10000);
    int16_t charges = wand->item.ac_or_charges;
    // Escape at the question leaves the charges as they were.
    play(key_text(CTRL('N')) + "\x1b");
    EXPECT_EQ(wand->item.ac_or_charges, charges);
}

TEST_F(create_item_test, identify_item_asks_again_only_when_insisting) {
    play("C!7");
    entity* potion = find_in_pack(POTION, P_MAGIC_DETECTION);
    ASSERT_NE(potion, nullptr);
    // Empties the message line, so that the check below cannot be met or spoiled by the message
    // about the new potion.
    show_message("");
    run_with_keys("\x1b", [] { identify_item(false); });
    EXPECT_EQ(message_line(), "");
    EXPECT_FALSE(game.potion_known[P_MAGIC_DETECTION]);

    // A guessed name is planted to show that identifying the kind also wipes the guess.
    std::strcpy(game.potion_guesses[P_MAGIC_DETECTION], "fizzy");
    // run_with_keys() gives the same result whether the keys ran out or the routine came back, so
    // this flag tells the two apart. The first key is no pack letter, and identify_item(true) has
    // to ask again and accept the letter at the end.
    bool returned = false;
    run_with_keys(std::string("\x07 ") + pack_letter(potion), [&] {
        identify_item(true);
        returned = true;
    });
    EXPECT_TRUE(returned);
    EXPECT_TRUE(game.potion_known[P_MAGIC_DETECTION]);
    EXPECT_STREQ(game.potion_guesses[P_MAGIC_DETECTION], "");
    EXPECT_TRUE(has(message_line(), "potion of magic detection")) << message_line();
}

TEST_F(create_item_test, identify_item_with_an_empty_pack_says_so) {
    free_list(game.player.creature.carried);
    // Both pointers refer to records in the pack, which have just been freed, so they are cleared
    // along with the counter.
    game.wielded_weapon = game.worn_armour = nullptr;
    game.pack_count = 0;
    run_with_keys("", [] { identify_item(true); });
    EXPECT_EQ(message_line(), "You don't have anything in your pack to identify");
}

TEST_F(create_item_test, ctrl_i_lists_the_items_on_the_level) {
    ASSERT_NE(game.level_items, nullptr);
    int count = 0;
    for (entity* e = game.level_items; e != nullptr; e = e->next) ++count;
    play(key_text(CTRL('I')));
    // A single item is shown on the message line, several in the overlay with one row each. With
    // three items the last is on row 2 and starts with "c) ".
    std::string shown = count == 1 ? message_line() : terminal.overlay_row(0);
    EXPECT_EQ(shown.substr(0, 3), "a) ") << shown;
    if (count > 1) {
        std::string last = terminal.overlay_row(count - 1);
        EXPECT_EQ(last.substr(0, 3), std::string(1, static_cast<char>('a' + count - 1)) + ") ") << last;
    }
}

}  // namespace
