/*
 * Checks how the player's pack orders, merges, counts and gives up items, and how it answers when
 * a letter is asked for. The fixture puts the player in a one-room level; tests build items by
 * hand, insert them with add_to_pack or lay them underfoot for pick_up, then read the results from
 * the shared game state, the map character under the player and the message line. Keys are fed
 * through run_with_keys, and where they run out the prompt or "--More--" still on the line is what
 * gets compared. Because the message line outlives a command, it is cleared between two commands
 * in one test.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/entity_list.h"
#include "core/game_state.h"
#include "core/item_tables.h"
#include "core/scheduler.h"
#include "display/message_line.h"
#include "dungeon/level_map.h"
#include "effects/timed_effects.h"
#include "items/item_names.h"
#include "items/pack.h"
#include "items/item_test_support.h"
#include "support/game_fixture.h"

namespace {

// A plain global, because the scheduler takes a bare function with an int argument and leaves no
// place for captured state. SetUp zeroes it, so counts do not carry over from one test to the
// next.
int idle_turns = 0;
void count_idle_turn(int) { ++idle_turns; }

class pack_test : public game_fixture {
protected:
    void SetUp() override {
        game_fixture::SetUp();
        // Done both here and in TearDown, so that what one test leaves in the list display cannot
        // reach the next.
        reset_list_display();
        make_one_room_level();
        // Pins the colour, since message texts such as "3 amber potions" depend on it.
        game.potion_colours[P_HEALING] = colour_names[0];  // amber
        idle_turns = 0;
    }
    void TearDown() override {
        reset_list_display();
        game_fixture::TearDown();
    }
    map_pos here() const { return game.player.creature.location; }
    // Lays an item under the player and picks it up as a step onto it would.
    void pick_up_here(entity* item) {
        // The turn clears the message line before each command.
        reset_message_line();
        // pick_up is told just the class, so the item has to lie on the player's square before the
        // call.
        lay_item(item, here().x, here().y);
        pick_up(item->item.item_class);
    }
    // The target is a pointer to a live position and not a copy, so a test can compare addresses
    // to learn what the monster heads for. The monster joins the level's list but gets no place on
    // the map. The callers pass positions inside records that are not const, which makes the
    // const_cast harmless.
    entity* monster_heading_for(const map_pos* target) {
        entity* monster = new_entity();
        monster->creature.letter = 'K';
        monster->creature.target = const_cast<map_pos*>(target);
        list_attach(game.level_monsters, monster);
        return monster;
    }
    // Gives the pack in list order with one class character for each line, not for each unit: two
    // kinds of food, a ring and a potion read "::=!". A stack therefore adds a single character.
    std::string pack_classes() const {
        std::string classes;
        for (entity* e = game.player.creature.carried; e != nullptr; e = e->next) classes += e->item.item_class;
        return classes;
    }
};

// Food stays in front and a new class goes directly behind it, so the ring lands ahead of the
// older potion. An item of a class already present joins its own kind's neighbours: the poison
// follows the healing potion as a second line, because the kinds differ.
TEST_F(pack_test, new_classes_go_after_the_leading_food) {
    add_to_pack(make_item(FOOD, F_RATION), true);
    EXPECT_EQ(pack_classes(), ":");
    add_to_pack(make_item(POTION, P_HEALING), true);
    EXPECT_EQ(pack_classes(), ":!");
    add_to_pack(make_item(FOOD, F_FRUIT), true);
    EXPECT_EQ(pack_classes(), "::!");
    add_to_pack(make_item(RING, R_STEALTH), true);
    EXPECT_EQ(pack_classes(), "::=!");
    add_to_pack(make_item(POTION, P_POISON), true);
    EXPECT_EQ(pack_classes(), "::=!!");
    add_to_pack(make_item(RING, R_SEARCHING), true);
    EXPECT_EQ(pack_classes(), "::==!!");
}

// The mace went in first and the armour second, yet the armour's "]" comes out ahead: with no food
// to stay behind, the newcomer takes the head of the list.
TEST_F(pack_test, without_leading_food_a_new_class_goes_first) {
    add_to_pack(make_item(WEAPON, W_MACE), true);
    add_to_pack(make_item(ARMOUR, A_PLATE_MAIL), true);
    EXPECT_EQ(pack_classes(), "])");
}

// Maces do not stack: the second keeps its own record and is placed directly before its like,
// while the dagger, of the same class but another kind, goes behind. Position 0 is the ration, so
// the maces are at 1 and 2, and four separate records make a count of 4.
TEST_F(pack_test, a_second_mace_goes_before_the_first) {
    add_to_pack(make_item(FOOD, F_RATION), true);
    entity* first = make_item(WEAPON, W_MACE);
    add_to_pack(first, true);
    add_to_pack(make_item(WEAPON, W_DAGGER), true);
    entity* second = make_item(WEAPON, W_MACE);
    add_to_pack(second, true);
    EXPECT_EQ(pack_item(1), second);
    EXPECT_EQ(pack_item(2), first);
    EXPECT_EQ(pack_item(3)->item.kind, W_DAGGER);
    EXPECT_EQ(game.pack_count, 4);
}

TEST_F(pack_test, three_potions_picked_up_one_by_one_make_one_line_of_three) {
    for (int i = 0; i < 3; ++i) pick_up_here(make_item(POTION, P_HEALING));
    ASSERT_EQ(pack_size(), 1);
    // The pack has one line but counts three: pack_size counts list entries, while pack_count
    // counts each potion in a stack.
    EXPECT_EQ(pack_item(0)->item.quantity, 3);
    EXPECT_EQ(game.pack_count, 3);
    EXPECT_EQ(game.level_items, nullptr);
    // With the floor empty again, the square must show bare floor and not the potion's character.
    EXPECT_EQ(map_char(here()), '.');
    EXPECT_EQ(message_line(), "You now have 3 amber potions (a)");
}

TEST_F(pack_test, a_full_pack_refuses_a_new_item_but_takes_back_a_missile) {
    entity* arrows = make_item(WEAPON, W_ARROW, 10, IT_MISSILE | IT_GROUPED);
    // The group number lets the later arrow join this bundle; it is given the same 7.
    arrows->item.missile_group = 7;
    add_to_pack(arrows, true);
    // The ten arrows count as one and each scroll as one, so 1 + 21 reaches the limit of 22.
    for (int i = 0; i < 21; ++i) add_to_pack(make_item(SCROLL, S_IDENTIFY), true);
    ASSERT_EQ(game.pack_count, 22);

    entity* dagger = lay_item(make_item(WEAPON, W_DAGGER), here().x, here().y);
    pick_up(WEAPON);
    EXPECT_EQ(message_line(), "You can't carry anything else");
    // A refusal leaves the very same record on the floor, with its character still on the map.
    EXPECT_EQ(game.level_items, dagger);
    EXPECT_EQ(map_char(here()), WEAPON);
    // The dagger must be gone before the arrow is laid on the same square, or the later checks for
    // an empty list and a bare floor could not hold.
    list_detach(game.level_items, dagger);
    discard_entity(dagger);

    reset_message_line();
    entity* arrow = make_item(WEAPON, W_ARROW, 1, IT_MISSILE | IT_GROUPED);
    arrow->item.missile_group = 7;
    pick_up_here(arrow);
    // The group grows from 10 to 11 while the pack's count stays at 22, which is why a full pack
    // can still take it. The letter is b because the scrolls, a new class with no food in front,
    // share one line ahead of the arrows.
    EXPECT_EQ(arrows->item.quantity, 11);
    EXPECT_EQ(game.pack_count, 22);
    EXPECT_EQ(game.level_items, nullptr);
    EXPECT_EQ(map_char(here()), '.');
    EXPECT_EQ(message_line(), "You now have 11 arrows (b)");
}

// Their messages may wait at "--More--", where a playback can end or a
// hang-up save the game: an item that has nowhere to go is freed by then.
TEST_F(pack_test, an_item_with_nowhere_to_go_is_freed_while_its_message_waits) {
    struct case_row {
        const char* what;
        bool full_pack;  // a gift to a full pack, else scare monster picked up again
    };
    for (const case_row& c : {case_row{"a gift to a full pack", true}, case_row{"scare monster again", false}}) {
        SCOPED_TRACE(c.what);
        // The framework has already run SetUp once, so the fixture is taken down first and then
        // built again; each row starts from a fresh level and an empty pack.
        TearDown();
        SetUp();
        entity* item = make_item(SCROLL, S_SCARE_MONSTER);
        if (c.full_pack) {
            for (int i = 0; i < 22; ++i) add_to_pack(make_item(SCROLL, S_IDENTIFY), true);
        } else {
            // Marks the scroll as picked up before, which makes this pick-up the one that destroys
            // it.
            item->item.flags |= IT_PICKED_UP;
            lay_item(item, here().x, here().y);
        }
        // Counted once the item exists, so freeing it shows as exactly one record fewer.
        int records = entity_count;
        // Puts a message on the line so that the item's own message has to wait behind "--More--".
        // The keys run out there, and the record must already be gone at that point.
        msg_column = 0;
        show_message("the kobold misses");
        // No key comes for the "--More--" before the item's message.
        run_with_keys("", [&] { add_to_pack(c.full_pack ? item : nullptr, false); });
        EXPECT_NE(message_line().find("--More--"), std::string::npos) << message_line();
        EXPECT_EQ(entity_count, records - 1);
        EXPECT_EQ(game.level_items, nullptr);
    }
}

// The first pick-up sets IT_PICKED_UP on the scroll, and the mark has to survive the drop: it is
// what turns the scroll to dust the second time. The destroyed scroll must leave no trace in the
// pack, on the floor list or on the map.
TEST_F(pack_test, scare_monster_turns_to_dust_on_the_second_pick_up) {
    pick_up_here(make_item(SCROLL, S_SCARE_MONSTER));
    ASSERT_EQ(game.pack_count, 1);
    EXPECT_TRUE(pack_item(0)->item.flags & IT_PICKED_UP);

    reset_message_line();
    run_with_keys("a", drop_command);
    EXPECT_EQ(game.pack_count, 0);
    ASSERT_NE(game.level_items, nullptr);
    EXPECT_EQ(map_char(here()), SCROLL);

    reset_message_line();
    pick_up(SCROLL);
    EXPECT_EQ(message_line(), "The scroll turns to dust as you pick it up");
    EXPECT_EQ(game.pack_count, 0);
    EXPECT_EQ(game.player.creature.carried, nullptr);
    EXPECT_EQ(game.level_items, nullptr);
    EXPECT_EQ(map_char(here()), '.');
}

TEST_F(pack_test, monsters_heading_for_a_picked_up_item_head_for_the_player) {
    entity* potion = lay_item(make_item(POTION, P_HEALING), here().x, here().y);
    entity* seeker = monster_heading_for(&potion->item.location);
    pick_up(POTION);
    EXPECT_EQ(seeker->creature.target, &game.player.creature.location);

    // This potion joins the stack of the first one, so its own record does not become a pack line.
    // A monster still pointing at that record's position would follow something that is no longer
    // on the level, so the target has to be moved in the merging case too.
    entity* second = lay_item(make_item(POTION, P_HEALING), here().x, here().y);
    seeker->creature.target = &second->item.location;
    reset_message_line();
    pick_up(POTION);
    EXPECT_EQ(seeker->creature.target, &game.player.creature.location);
}

// The flag has to follow the item both ways: set on the way into the pack and cleared on the way
// out.
TEST_F(pack_test, the_amulet_sets_and_dropping_clears_the_flag) {
    pick_up_here(make_item(AMULET, 0));
    EXPECT_TRUE(game.has_amulet);
    EXPECT_EQ(message_line(), "You now have the Amulet of Durade (a)");
    reset_message_line();
    run_with_keys("a", drop_command);
    EXPECT_FALSE(game.has_amulet);
    EXPECT_EQ(message_line(), "Dropped the Amulet of Durade");
}

// The terse form drops "You now have" and starts with the item's name, so the capital moves to
// that name.
TEST_F(pack_test, terse_pick_up_names_the_item_alone) {
    game.terse = true;
    pick_up_here(make_item(FOOD, F_RATION));
    EXPECT_EQ(message_line(), "Some food (a)");
}

TEST_F(pack_test, a_wizards_odd_item_is_reported_apart_from_the_pick_up) {
    game.wizard_mode = true;
    // 'Z' stands for no item class, so the name has to come from the fallback text that quotes the
    // class character.
    entity* odd = make_item('Z', 0);
    // The report is followed by a further message, so with no key to answer it stays on the line
    // with "--More--". The keys below let the game go on, after which the odd item must be in the
    // pack.
    run_with_keys("", [odd] { add_to_pack(odd, false); });
    EXPECT_EQ(message_line(), "Picked up something funny Z--More--");
    run_with_keys(" ", [] {});
    play("");
    EXPECT_EQ(game.player.creature.carried, odd);
}

TEST_F(pack_test, passage_squares_become_passage_again) {
    room& passage = game.passage_table[0];
    // The player stays on the same square and just the room reference changes, so the '#' shows
    // that the restored character is chosen by the room the player is in.
    game.player.creature.room_ref = &passage;
    pick_up_here(make_item(FOOD, F_RATION));
    EXPECT_EQ(map_char(here()), '#');
}

// Gold adds its amount, kept in ac_or_charges, to the purse: 0 + 25 gives 25, and the room's own
// gold value falls to 0. Monsters heading for it turn to the player, just as with an item that
// goes into the pack.
TEST_F(pack_test, gold_goes_to_the_purse_and_leaves_the_room) {
    game.room_table[0].gold_value = 25;
    entity* gold = make_item(GOLD, 0, 1, IT_GROUPED);
    gold->item.ac_or_charges = 25;
    gold->item.missile_group = 1;
    // The address is taken before the gold is laid down; it stays good because laying fills in the
    // position inside the same record.
    entity* seeker = monster_heading_for(&gold->item.location);
    pick_up_here(gold);
    EXPECT_EQ(game.gold_carried, 25);
    EXPECT_EQ(game.room_table[0].gold_value, 0);
    EXPECT_EQ(game.level_items, nullptr);
    EXPECT_EQ(seeker->creature.target, &game.player.creature.location);
    EXPECT_EQ(map_char(here()), '.');
    EXPECT_EQ(message_line(), "You found 25 gold pieces");
}

TEST_F(pack_test, dropping_a_potion_from_a_stack_drops_one) {
    for (int i = 0; i < 3; ++i) add_to_pack(make_item(POTION, P_HEALING), true);
    // With the kind known, the name gives both the kind and the colour.
    game.potion_known[P_HEALING] = true;
    run_with_keys("a", drop_command);
    // Splitting 3 leaves 2 in the pack, and the one dropped lies on the floor as a record of its
    // own with quantity 1.
    EXPECT_EQ(pack_item(0)->item.quantity, 2);
    EXPECT_EQ(game.pack_count, 2);
    ASSERT_NE(game.level_items, nullptr);
    EXPECT_EQ(game.level_items->item.quantity, 1);
    EXPECT_EQ(game.level_items->item.location, here());
    EXPECT_EQ(map_char(here()), POTION);
    EXPECT_TRUE(map_flag(here()) & PLACE_DROPPED);
    EXPECT_EQ(message_line(), "Dropped a potion of healing(amber)");
}

// Unlike a stack of potions, a missile group leaves whole: the same record moves from the pack to
// the floor with its 30 arrows. It counted as one, so the pack's count goes from 1 to 0.
TEST_F(pack_test, dropping_arrows_drops_the_whole_group) {
    entity* arrows = make_item(WEAPON, W_ARROW, 30, IT_MISSILE | IT_GROUPED);
    arrows->item.missile_group = 4;
    add_to_pack(arrows, true);
    run_with_keys("a", drop_command);
    EXPECT_EQ(game.player.creature.carried, nullptr);
    EXPECT_EQ(game.level_items, arrows);
    EXPECT_EQ(game.pack_count, 0);
    EXPECT_EQ(message_line(), "Dropped 30 arrows");
}

TEST_F(pack_test, nothing_is_dropped_onto_an_occupied_square) {
    add_to_pack(make_item(FOOD, F_RATION), true);
    map_char(here()) = '%';
    // Set to true first, so that finding it false proves the command cleared it. No keys are
    // supplied, because the refusal comes before an item is asked for.
    game.command_took_time = true;
    drop_command();
    EXPECT_FALSE(game.command_took_time);
    EXPECT_EQ(message_line(), "There is something there already");
    EXPECT_EQ(game.pack_count, 1);
}

// The refusal must change nothing: the mace stays wielded, stays counted and does not reach the
// floor.
TEST_F(pack_test, cursed_things_in_use_cannot_be_let_go) {
    entity* mace = make_item(WEAPON, W_MACE, 1, IT_CURSED);
    add_to_pack(mace, true);
    game.wielded_weapon = mace;
    run_with_keys("a", drop_command);
    EXPECT_EQ(message_line(), "You can't.  It appears to be cursed");
    EXPECT_EQ(game.wielded_weapon, mace);
    EXPECT_EQ(game.pack_count, 1);
    EXPECT_EQ(game.level_items, nullptr);
}

TEST_F(pack_test, letting_go_of_armour_costs_an_idle_turn) {
    // One daemon runs before and one after the player's move, so a single lost turn adds two to
    // the counter.
    start_daemon(count_idle_turn, 0, PHASE_BEFORE);
    start_daemon(count_idle_turn, 0, PHASE_AFTER);
    // release_check goes by the pointers of things in use, so a local record that is not in the
    // pack will do.
    entity armour{};
    armour.item.item_class = ARMOUR;
    game.worn_armour = &armour;
    EXPECT_TRUE(release_check(&armour));
    EXPECT_EQ(idle_turns, 2);
    EXPECT_EQ(game.worn_armour, nullptr);

    entity weapon{};
    game.wielded_weapon = &weapon;
    EXPECT_TRUE(release_check(&weapon));
    // Still 2: letting go of a weapon passes no turn, in contrast to armour.
    EXPECT_EQ(idle_turns, 2);
    EXPECT_EQ(game.wielded_weapon, nullptr);
    // With nothing to let go of, the answer is yes, so callers may pass an empty hand.
    EXPECT_TRUE(release_check(nullptr));
}

// The fuse stands for a potion drunk earlier with 500 turns to run. Taking the ring off must
// remove that fuse as well, so no slot may still hold its routine.
TEST_F(pack_test, taking_off_a_ring_of_see_invisible_ends_the_potion_too) {
    start_fuse(end_see_invisible, 0, 500, PHASE_AFTER);
    entity ring{};
    ring.item.item_class = RING;
    ring.item.kind = R_SEE_INVISIBLE;
    game.right_ring = &ring;
    EXPECT_TRUE(release_check(&ring));
    EXPECT_EQ(game.right_ring, nullptr);
    for (const timer_slot& slot : game.timer_slots) EXPECT_NE(slot.routine, &end_see_invisible);
}

TEST_F(pack_test, in_use_check_names_worn_wielded_and_ringed_items) {
    entity ring{};
    game.left_ring = &ring;
    EXPECT_TRUE(in_use_check(&ring));
    EXPECT_EQ(message_line(), "That's already in use");
    entity loose{};
    EXPECT_FALSE(in_use_check(&loose));
    EXPECT_FALSE(in_use_check(nullptr));
    // The ring is a local, so the game must not keep its address once the test returns.
    game.left_ring = nullptr;
}

// The class given to get_item does not restrict the answer: asked for a potion, it still returns
// the dagger at b. Judging whether the item suits is left to the caller.
TEST_F(pack_test, get_item_prompts_and_accepts_any_letter_in_the_pack) {
    add_to_pack(make_item(FOOD, F_RATION), true);
    add_to_pack(make_item(WEAPON, W_DAGGER), true);
    entity* chosen = nullptr;
    run_with_keys("b", [&] { chosen = get_item("quaff", POTION); });
    EXPECT_EQ(chosen, pack_item(1));
    EXPECT_EQ(message_line(), "Which object do you want to quaff? (* for list):");
}

TEST_F(pack_test, get_item_names_the_letters_after_a_wrong_one) {
    add_to_pack(make_item(FOOD, F_RATION), true);
    add_to_pack(make_item(WEAPON, W_DAGGER), true);
    game.terse = true;
    // The range runs from 'a' to the last letter in use, here two items. No key follows the wrong
    // one, so the message is caught while it waits.
    run_with_keys("x", [] { get_item("eat", FOOD); });
    EXPECT_EQ(message_line(), "Please specify a letter between 'a' and 'b'--More--");
}

TEST_F(pack_test, get_item_escape_takes_no_time) {
    add_to_pack(make_item(FOOD, F_RATION), true);
    game.command_took_time = true;
    // Starts out non-null, so that the null afterwards must have come from get_item.
    entity* chosen = pack_item(0);
    run_with_keys("\x1b", [&] { chosen = get_item("eat", FOOD); });
    EXPECT_EQ(chosen, nullptr);
    EXPECT_FALSE(game.command_took_time);
    EXPECT_EQ(message_line(), "");
}

// The filter hides lines but does not renumber them: the ration keeps a, so the weapons are listed
// as b and c, the letters that pick them in the full pack.
TEST_F(pack_test, get_item_star_lists_only_the_filtered_items) {
    add_to_pack(make_item(FOOD, F_RATION), true);
    add_to_pack(make_item(WEAPON, W_DAGGER), true);
    add_to_pack(make_item(WEAPON, W_SPEAR), true);
    run_with_keys("*", [] { get_item("wield", WEAPON); });
    EXPECT_EQ(trimmed(terminal.overlay_row(0)), "b) A dagger");
    EXPECT_EQ(trimmed(terminal.overlay_row(1)), "c) A spear");
    EXPECT_EQ(trimmed(terminal.overlay_row(2)), "");
}

TEST_F(pack_test, get_item_star_with_nothing_appropriate_gives_up) {
    add_to_pack(make_item(FOOD, F_RATION), true);
    game.command_took_time = true;
    entity* chosen = pack_item(0);
    // The list would be empty, so get_item gives up without a further key: it returns null and the
    // command costs no time.
    run_with_keys("*", [&] { chosen = get_item("quaff", POTION); });
    EXPECT_EQ(chosen, nullptr);
    EXPECT_FALSE(game.command_took_time);
    EXPECT_EQ(message_line(), "You don't have anything appropriate");
}

// An empty pack is answered before a key is read, and the wording depends on the filter and on
// terse: the full list says "You are empty handed", the terse filtered one "Nothing appropriate".
TEST_F(pack_test, empty_pack_answers) {
    EXPECT_EQ(get_item("eat", FOOD), nullptr);
    EXPECT_EQ(message_line(), "You aren't carrying anything");
    reset_message_line();
    EXPECT_FALSE(show_inventory(nullptr, ANY_CLASS));
    EXPECT_EQ(message_line(), "You are empty handed");
    reset_message_line();
    game.terse = true;
    EXPECT_FALSE(show_inventory(nullptr, MAGIC_CLASSES));
    EXPECT_EQ(message_line(), "Nothing appropriate");
}

TEST_F(pack_test, inventory_of_a_single_item) {
    add_to_pack(make_item(FOOD, F_RATION), true);
    // With one item there is no choice to make, so no key is needed.
    item_inventory_command();
    EXPECT_EQ(message_line(), "a) Some food");
    entity stranger{};
    // A record outside the pack has no letter and gets '?' in its place.
    EXPECT_EQ(pack_letter(&stranger), '?');
}

TEST_F(pack_test, item_inventory_names_the_chosen_letter) {
    add_to_pack(make_item(FOOD, F_RATION), true);
    add_to_pack(make_item(WEAPON, W_DAGGER), true);
    run_with_keys("b", item_inventory_command);
    EXPECT_EQ(message_line(), "b) A dagger");
}

TEST_F(pack_test, item_inventory_of_a_letter_not_in_the_pack) {
    add_to_pack(make_item(FOOD, F_RATION), true);
    add_to_pack(make_item(WEAPON, W_DAGGER), true);
    run_with_keys("q ", item_inventory_command);
    EXPECT_EQ(message_line(), "Range is 'a' to 'b'");
    // The capital is added for display; the remembered message keeps its small first letter.
    EXPECT_EQ(last_message(), std::string("range is 'a' to 'b'"));
}

}  // namespace
