/*
 * Pins down the exact wording item_name builds from what the player knows about an item. Two
 * layers of knowledge meet: the tables in game (known marks, guesses, disguises) speak for a whole
 * kind, while IT_KNOWN in an item's flags opens up that object's own bonus or charges. The fixture
 * fills the disguise tables with fixed words, so no expected text depends on chance. Items are
 * plain local values outside the game's lists, and the big table of cases resets the game before a
 * case sets what it needs. Later tests cover suffixes, capitals, the wizard's message, the text
 * helpers and a missing disguise.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/game_state.h"
#include "core/item_tables.h"
#include "core/text.h"
#include "display/key_input.h"
#include "display/message_line.h"
#include "items/item_names.h"
#include "items/item_test_support.h"
#include "support/game_fixture.h"

namespace {

// Gives the kinds used below a fixed disguise. The words are mixed on purpose: amber, agate and
// iron call for "An", while blue, diamond and balsa call for "A".
class item_names_test : public game_fixture {
protected:
    // The disguises go in last, because they are written into the same game state that the base
    // fixture prepares.
    void SetUp() override {
        game_fixture::SetUp();
        reset_list_display();
        set_disguises();
    }
    // Static and separate from SetUp because the table test calls it again after each reset. A
    // kind that is missing here has whatever disguise the reset leaves, so a new case for another
    // kind needs its entry added.
    static void set_disguises() {
        copy_text(game.fruit_name, "slime-mold", NAME_SIZE);
        game.potion_colours[P_HEALING] = colour_names[0];    // amber
        game.potion_colours[P_BLINDNESS] = colour_names[3];  // blue
        copy_text(game.scroll_titles[S_IDENTIFY], "zok nes", NAME_SIZE);
        game.ring_stones[R_PROTECTION] = stone_table[4].name;  // diamond
        game.ring_stones[R_SEARCHING] = stone_table[0].name;   // agate
        game.ring_stones[R_ADD_STRENGTH] = stone_table[18].name;  // ruby
        game.stick_types[WS_FIRE] = WAND_TYPE;
        game.stick_materials[WS_FIRE] = metal_names[8];  // iron
        game.stick_types[WS_LIGHT] = STAFF_TYPE;
        game.stick_materials[WS_LIGHT] = wood_names[1];  // balsa
    }
    void TearDown() override {
        reset_list_display();
        game_fixture::TearDown();
    }
};

// One row of the naming table. The setup may change the global game as well as the entity it is
// given, and the expected text is the form with a capital first letter.
struct naming_case {
    const char* label;
    std::function<void(entity&)> setup;
    const char* expected;
};

// Builds an item by value, so there is nothing to free. Fields not set here start at zero, which
// is why a known weapon with no further setup reads "+0,+0". Kind and quantity are narrowed to
// eight signed bits: 40 and -1 pass through unchanged, but a quantity above 127 would not.
entity item_of(char item_class, int kind, int quantity = 1, uint16_t flags = 0) {
    entity e{};
    e.item.item_class = item_class;
    e.item.kind = static_cast<int8_t>(kind);
    e.item.quantity = static_cast<int8_t>(quantity);
    e.item.flags = flags;
    return e;
}

TEST_F(item_names_test, every_class_is_named_by_what_the_player_knows) {
    // A quantity of 1 takes an article that suits the next word, and a larger one takes the number
    // and a plural: "An amber potion", but "2 amber potions".
    std::vector<naming_case> cases = {
        {"unknown potion", [](entity& e) { e = item_of(POTION, P_HEALING); }, "An amber potion"},
        {"unknown potions", [](entity& e) { e = item_of(POTION, P_HEALING, 2); }, "2 amber potions"},
        {"known potion", [](entity& e) { e = item_of(POTION, P_HEALING); game.potion_known[P_HEALING] = true; },
         "A potion of healing(amber)"},
        {"known potions", [](entity& e) { e = item_of(POTION, P_HEALING, 3); game.potion_known[P_HEALING] = true; },
         "3 potions of healing(amber)"},
        {"called potions", [](entity& e) {
             // The player's own word comes after "called" while the kind is still unknown, and the
             // colour stays in brackets behind it.
             e = item_of(POTION, P_BLINDNESS, 3);
             copy_text(game.potion_guesses[P_BLINDNESS], "fizzy", NAME_SIZE);
         }, "3 potions called fizzy(blue)"},
        {"titled scroll", [](entity& e) { e = item_of(SCROLL, S_IDENTIFY); }, "A scroll titled 'zok nes'"},
        {"called scrolls", [](entity& e) {
             // For scrolls the guess replaces the title altogether; no bracketed disguise follows
             // as it does for potions, rings and sticks.
             e = item_of(SCROLL, S_IDENTIFY, 2);
             copy_text(game.scroll_guesses[S_IDENTIFY], "boom", NAME_SIZE);
         }, "2 scrolls called boom"},
        {"known scroll", [](entity& e) { e = item_of(SCROLL, S_IDENTIFY); game.scroll_known[S_IDENTIFY] = true; },
         "A scroll of identify"},
        {"food", [](entity& e) { e = item_of(FOOD, F_RATION); }, "Some food"},
        {"rations", [](entity& e) { e = item_of(FOOD, F_RATION, 2); }, "2 rations of food"},
        {"fruit", [](entity& e) { e = item_of(FOOD, F_FRUIT); }, "A slime-mold"},
        {"fruits", [](entity& e) { e = item_of(FOOD, F_FRUIT, 3); }, "3 slime-molds"},
        {"vowel fruit", [](entity& e) { e = item_of(FOOD, F_FRUIT); copy_text(game.fruit_name, "apple", NAME_SIZE); },
         "An apple"},
        {"known mace", [](entity& e) {
             // IT_KNOWN is what lets the two bonuses into the name. The arrow in the next case has
             // a hit bonus of 2 but no such flag, and reads just "An arrow".
             e = item_of(WEAPON, W_MACE, 1, IT_KNOWN);
             e.item.hit_bonus = 1;
             e.item.damage_bonus = 1;
         }, "A +1,+1 mace"},
        {"unknown arrow", [](entity& e) { e = item_of(WEAPON, W_ARROW, 1, IT_MISSILE); e.item.hit_bonus = 2; },
         "An arrow"},
        {"known arrows", [](entity& e) { e = item_of(WEAPON, W_ARROW, 29, IT_KNOWN); }, "29 +0,+0 arrows"},
        {"unknown daggers", [](entity& e) { e = item_of(WEAPON, W_DAGGER, 2); }, "2 daggers"},
        {"cursed sword", [](entity& e) {
             // The curse adds no word of its own; it shows through the minus sign alone. The
             // untouched damage bonus is still printed, as "+0".
             e = item_of(WEAPON, W_LONG_SWORD, 1, IT_KNOWN | IT_CURSED);
             e.item.hit_bonus = -2;
         }, "A -2,+0 long sword"},
        {"bolt slot", [](entity& e) { e = item_of(WEAPON, W_BOLT); copy_text(game.bolt_name, "flame", NAME_SIZE); },
         "A flame"},
        {"known armour", [](entity& e) { e = item_of(ARMOUR, A_RING_MAIL, 1, IT_KNOWN); e.item.ac_or_charges = 6; },
         "+1 ring mail [armor class 6]"},
        {"terse armour", [](entity& e) {
             // Armour shows its bonus as the kind's normal class minus the current one, since
             // lower is better: ring mail at 6 reads +1, so its normal class is 7, and plate mail
             // at 5 reads -2, from a normal 3. Terse mode drops the words "armor class" and keeps
             // the number.
             e = item_of(ARMOUR, A_RING_MAIL, 1, IT_KNOWN);
             e.item.ac_or_charges = 6;
             game.terse = true;
         }, "+1 ring mail [6]"},
        {"cursed armour", [](entity& e) { e = item_of(ARMOUR, A_PLATE_MAIL, 1, IT_KNOWN); e.item.ac_or_charges = 5; },
         "-2 plate mail [armor class 5]"},
        {"unknown armour", [](entity& e) { e = item_of(ARMOUR, A_SPLINT_MAIL); e.item.ac_or_charges = 2; },
         "Splint mail"},
        {"amulet", [](entity& e) { e = item_of(AMULET, 0); }, "The Amulet of Durade"},
        {"unknown wand", [](entity& e) { e = item_of(STICK, WS_FIRE); }, "An iron wand"},
        {"unknown staff", [](entity& e) { e = item_of(STICK, WS_LIGHT); }, "A balsa staff"},
        {"called staff", [](entity& e) {
             e = item_of(STICK, WS_LIGHT);
             copy_text(game.stick_guesses[WS_LIGHT], "glowy", NAME_SIZE);
         }, "A staff called glowy(balsa)"},
        {"known wand", [](entity& e) {
             // Knowing the kind is not knowing the object: without IT_KNOWN the four charges stay
             // out of the name.
             e = item_of(STICK, WS_FIRE);
             e.item.ac_or_charges = 4;
             game.stick_known[WS_FIRE] = true;
         }, "A wand of fire(iron)"},
        {"known wand, charges known", [](entity& e) {
             e = item_of(STICK, WS_FIRE, 1, IT_KNOWN);
             e.item.ac_or_charges = 4;
             game.stick_known[WS_FIRE] = true;
         }, "A wand of fire [4 charges](iron)"},
        {"terse charges", [](entity& e) {
             e = item_of(STICK, WS_FIRE, 1, IT_KNOWN);
             e.item.ac_or_charges = 4;
             game.stick_known[WS_FIRE] = true;
             game.terse = true;
         }, "A wand of fire [4](iron)"},
        {"unknown ring", [](entity& e) { e = item_of(RING, R_SEARCHING); }, "An agate ring"},
        {"called ring", [](entity& e) {
             e = item_of(RING, R_SEARCHING);
             copy_text(game.ring_guesses[R_SEARCHING], "shiny", NAME_SIZE);
         }, "A ring called shiny(agate)"},
        {"known ring with known bonus", [](entity& e) {
             e = item_of(RING, R_PROTECTION, 1, IT_KNOWN);
             e.item.ac_or_charges = 1;
             game.ring_known[R_PROTECTION] = true;
         }, "A +1 ring of protection(diamond)"},
        {"known ring, bonus unknown", [](entity& e) {
             // The same split for rings: the kind is known, so "protection" appears, but the +1
             // stays hidden until the ring itself has IT_KNOWN.
             e = item_of(RING, R_PROTECTION);
             e.item.ac_or_charges = 1;
             game.ring_known[R_PROTECTION] = true;
         }, "A ring of protection(diamond)"},
        {"ring kind without a bonus", [](entity& e) {
             // Searching has no bonus to show, so even a fully known ring gets no "+0" in front.
             e = item_of(RING, R_SEARCHING, 1, IT_KNOWN);
             game.ring_known[R_SEARCHING] = true;
         }, "A ring of searching(agate)"},
        {"cursed strength ring", [](entity& e) {
             e = item_of(RING, R_ADD_STRENGTH, 1, IT_KNOWN | IT_CURSED);
             e.item.ac_or_charges = -1;
             game.ring_known[R_ADD_STRENGTH] = true;
         }, "A -1 ring of add strength(ruby)"},
        {"gold", [](entity& e) { e = item_of(GOLD, 0); e.item.ac_or_charges = 25; }, "25 pieces of gold"},
        {"unknown class", [](entity& e) { e = item_of('x', 0); }, "Something bizarre x"},
        {"potion kind past the table", [](entity& e) { e = item_of(POTION, 40); }, "Something bizarre !"},
        {"negative armour kind", [](entity& e) { e = item_of(ARMOUR, -1); }, "Something bizarre ]"},
        {"weapon kind past the bolt slot", [](entity& e) { e = item_of(WEAPON, 11); }, "Something bizarre )"},
    };
    // The last rows of the table give kinds outside their class's table, on both sides of the
    // range. They must end in the same "Something bizarre" text as an unknown class, followed by
    // the class character, rather than index past an array.
    for (const naming_case& c : cases) {
        // Setups leave known marks, guesses and terse mode behind in game. Without this reset the
        // "known potion" case would turn later healing potions into known ones. The disguises must
        // follow the reset, not precede it.
        reset_game_state();
        set_disguises();
        entity e{};
        c.setup(e);
        EXPECT_STREQ(item_name(&e, false), c.expected) << c.label;
    }
}

// Use is decided by comparing the item's address with the pointers in game, so the names are asked
// for the very objects that are worn or wielded.
TEST_F(item_names_test, items_in_use_carry_their_suffix) {
    entity armour = item_of(ARMOUR, A_RING_MAIL, 1, IT_KNOWN);
    armour.item.ac_or_charges = 6;
    entity mace = item_of(WEAPON, W_MACE, 1, IT_KNOWN);
    mace.item.hit_bonus = mace.item.damage_bonus = 1;
    entity left = item_of(RING, R_SEARCHING);
    entity right = item_of(RING, R_PROTECTION);
    game.worn_armour = &armour;
    game.wielded_weapon = &mace;
    game.left_ring = &left;
    game.right_ring = &right;
    EXPECT_STREQ(item_name(&armour, false), "+1 ring mail [armor class 6] (being worn)");
    EXPECT_STREQ(item_name(&mace, false), "A +1,+1 mace (weapon in hand)");
    EXPECT_STREQ(item_name(&left, false), "An agate ring (on left hand)");
    EXPECT_STREQ(item_name(&right, false), "A diamond ring (on right hand)");
    // One ring in two slots gets both suffixes, the weapon one first, so the checks for use do not
    // exclude each other.
    game.wielded_weapon = &left;
    EXPECT_STREQ(item_name(&left, true), "an agate ring (weapon in hand) (on left hand)");
    // These items are locals that die when the test body ends, before TearDown runs, so no pointer
    // to them may stay in game.
    game.worn_armour = game.wielded_weapon = game.left_ring = game.right_ring = nullptr;
}

// The flag touches the first character alone: "Amulet" and "Durade" keep their capitals, and names
// that open with a sign or a digit come out unchanged.
TEST_F(item_names_test, lowercase_first_changes_only_a_leading_letter) {
    entity food = item_of(FOOD, F_RATION);
    EXPECT_STREQ(item_name(&food, true), "some food");
    entity amulet = item_of(AMULET, 0);
    EXPECT_STREQ(item_name(&amulet, true), "the Amulet of Durade");
    entity armour = item_of(ARMOUR, A_RING_MAIL, 1, IT_KNOWN);
    armour.item.ac_or_charges = 6;
    EXPECT_STREQ(item_name(&armour, true), "+1 ring mail [armor class 6]");
    entity arrows = item_of(WEAPON, W_ARROW, 12);
    EXPECT_STREQ(item_name(&arrows, true), "12 arrows");
    // Body armour has no article, so here the capital falls on the item's own name.
    entity mail = item_of(ARMOUR, A_CHAIN_MAIL);
    EXPECT_STREQ(item_name(&mail, false), "Chain mail");
    EXPECT_STREQ(item_name(&mail, true), "chain mail");
}

TEST_F(item_names_test, odd_class_is_reported_to_a_wizard) {
    game.wizard_mode = true;
    // A control character as class must appear in its two-character form, ^A, in the name and in
    // the message alike.
    entity odd = item_of(CTRL('A'), 0);
    EXPECT_STREQ(item_name(&odd, false), "Something bizarre ^A");
    // The message is a side effect of the item_name call just above; nothing else in the test
    // writes one.
    EXPECT_EQ(message_line(), "Picked up something funny ^A");
}

TEST_F(item_names_test, text_helpers) {
    // The result is the letter to add after "A", or an empty text. Capital vowels count too, and
    // an empty word adds nothing.
    EXPECT_STREQ(article_suffix("amber"), "n");
    EXPECT_STREQ(article_suffix("Orange"), "n");
    EXPECT_STREQ(article_suffix("blue"), "");
    EXPECT_STREQ(article_suffix(""), "");
    EXPECT_STREQ(bonus_text(1, 1, WEAPON), "+1,+1");
    EXPECT_STREQ(bonus_text(-2, 0, WEAPON), "-2,+0");
    // Only weapons print both numbers; for armour the 5 is dropped.
    EXPECT_STREQ(bonus_text(3, 5, ARMOUR), "+3");
    EXPECT_STREQ(bonus_text(-1, 0, RING), "-1");
    entity ring = item_of(RING, R_DEXTERITY, 1, IT_KNOWN);
    ring.item.ac_or_charges = 2;
    // The text brings its own leading space, so it can be appended directly and leaves no gap when
    // it is empty.
    EXPECT_STREQ(ring_bonus_text(&ring), " +2");
    // Clearing the flags hides the bonus although the value 2 is still stored.
    ring.item.flags = 0;
    EXPECT_STREQ(ring_bonus_text(&ring), "");
    entity stick = item_of(STICK, WS_FIRE);
    stick.item.ac_or_charges = 7;
    EXPECT_STREQ(charge_text(&stick), "");
    stick.item.flags = IT_KNOWN;
    EXPECT_STREQ(charge_text(&stick), " [7 charges]");
}

TEST_F(item_names_test, a_restored_game_without_a_disguise_still_names_the_item) {
    // A null disguise is treated as an empty word. The spaces on either side of it remain, hence
    // the two between "A" and "potion".
    game.potion_colours[P_POISON] = nullptr;
    entity potion = item_of(POTION, P_POISON);
    EXPECT_STREQ(item_name(&potion, false), "A  potion");
}

}  // namespace
