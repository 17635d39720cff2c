/*
 * Checks the fighting rules: hit chances, damage, the wording of reports, the special cases of
 * some monsters, and saving throws. Randomness is tamed by setting game.rng_seed and using
 * peek_rnd to see the next draw without using it up, or by letting seed_where find a seed with a
 * wanted draw. Low-level tests pit loose fighters against each other through roll_attack, while
 * later ones place monsters on a one-room level and call player_attacks or monster_attacks with
 * scripted keys for the "--More--" prompts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "combat/melee.h"
#include "core/game_state.h"
#include "core/item_tables.h"
#include "core/random.h"
#include "display/message_line.h"
#include "monsters/monster_helpers.h"
#include "support/game_fixture.h"

namespace {

// Each test starts on a one-room level with a player at the starting stats, so monsters can be
// placed and fought there.
class melee_test : public game_fixture {
protected:
    void SetUp() override {
        game_fixture::SetUp();
        make_one_room_level();
        give_player_starting_stats();
    }

    // A bare fighter: level, strength and armour as given, awake, plenty of hit points.
    static entity fighter(int level, int strength, int armour, const char* dice) {
        entity e;
        e.creature.stats.level = static_cast<int8_t>(level);
        e.creature.stats.strength = strength;
        e.creature.stats.armour_class = static_cast<int8_t>(armour);
        e.creature.stats.hit_points = 1000;
        std::strncpy(e.creature.stats.damage_dice, dice, 15);
        e.creature.flags = CR_AWAKE;
        return e;
    }

    // Makes a single item with the given dice and hangs it on the player's pack list. It is
    // neither wielded nor worn until a test sets the matching game pointer.
    entity* pack_item(char item_class, int kind, const char* wield, const char* thrown) {
        entity* item = new_entity();
        item->item.item_class = item_class;
        item->item.kind = static_cast<int8_t>(kind);
        item->item.quantity = 1;
        std::strncpy(item->item.wield_damage, wield, 7);
        std::strncpy(item->item.thrown_damage, thrown, 7);
        list_attach(game.player.creature.carried, item);
        return item;
    }
};

// A swing hits when draw + bonus reaches 20 - level - armour. Level 5 against armour 3 needs 12;
// level 10 against armour 10 needs 0, so it cannot miss.
TEST_F(melee_test, to_hit_needs_twenty_less_level_and_armour) {
    struct case_row {
        int level, armour, bonus, lowest_hitting_draw;
    };
    // Level 1 against armour 10 needs 9 or more; against armour -1 it needs
    // 20, which a draw of 0..19 never makes.
    for (case_row c : {case_row{1, 10, 0, 9}, case_row{1, -1, 0, 20}, case_row{1, 10, 4, 5}, case_row{5, 3, 0, 12},
                       case_row{10, 10, 0, 0}}) {
        // Many seeds are tried so that draws on both sides of the limit turn up.
        for (int32_t seed = 1; seed < 200; ++seed) {
            game.rng_seed = seed;
            int draw = peek_rnd(20);
            EXPECT_EQ(to_hit_roll(c.level, c.armour, c.bonus), draw >= c.lowest_hitting_draw)
                << "level " << c.level << " armour " << c.armour << " draw " << draw;
        }
    }
}

// Below 7 both bonuses are strength - 7, so 3 gives -4. From 7 to 15 there is none, and above that
// the two rise at different strengths, which is why neighbouring values are listed.
TEST_F(melee_test, strength_bonuses_follow_the_strength_bands) {
    struct case_row {
        int strength, hit, damage;
    };
    for (case_row c : {case_row{3, -4, -4}, case_row{6, -1, -1}, case_row{7, 0, 0}, case_row{15, 0, 0},
                       case_row{16, 0, 1}, case_row{17, 1, 1}, case_row{18, 1, 2}, case_row{19, 1, 3},
                       case_row{20, 1, 3}, case_row{21, 2, 4}, case_row{22, 2, 5}, case_row{30, 2, 5},
                       case_row{31, 3, 6}}) {
        EXPECT_EQ(strength_hit_bonus(c.strength), c.hit) << c.strength;
        EXPECT_EQ(strength_damage_bonus(c.strength), c.damage) << c.strength;
    }
}

TEST_F(melee_test, damage_never_goes_negative) {
    // Strength 3 takes 4 from a roll of 1 or 2, which would be -3 or -2 and would heal the target
    // if it were subtracted. The damage has to stop at 0.
    entity weakling = fighter(1, 3, 10, "1d2");
    entity target = fighter(1, 10, 40, "0d0");  // so poor an armour that every swing lands
    for (int32_t seed = 1; seed < 50; ++seed) {
        game.rng_seed = seed;
        EXPECT_TRUE(roll_attack(&weakling, &target, nullptr, false));
        EXPECT_EQ(target.creature.stats.hit_points, 1000);
    }
}

TEST_F(melee_test, each_attack_of_the_dice_text_tests_and_rolls_on_its_own) {
    entity dragon = fighter(10, 10, 0, "1d8/1d8/3d10");
    entity target = fighter(1, 10, 5, "0d0");
    for (int32_t seed = 1; seed < 100; ++seed) {
        // The draws in their order: a hit test per attack, and its dice only on a hit.
        game.rng_seed = seed;
        int expected_damage = 0;
        bool expected_hit = false;
        struct attack {
            int number, sides;
        };
        for (attack a : {attack{1, 8}, attack{1, 8}, attack{3, 10}}) {
            // Level 10 against armour 5 needs 5 or more. Strength 10 adds nothing to the hit or
            // the damage, so the bare dice can be compared.
            if (rnd(20) >= 20 - 10 - 5) {
                expected_damage += roll(a.number, a.sides);
                expected_hit = true;
            }
        }
        int32_t seed_after = game.rng_seed;

        game.rng_seed = seed;
        target.creature.stats.hit_points = 1000;
        EXPECT_EQ(roll_attack(&dragon, &target, nullptr, false), expected_hit);
        EXPECT_EQ(1000 - target.creature.stats.hit_points, expected_damage);
        // An equal seed shows that the attack used the same number of draws as the loop above. One
        // draw more or fewer would shift the rest of the game's random sequence.
        EXPECT_EQ(game.rng_seed, seed_after);
    }
}

TEST_F(melee_test, a_sleeping_defender_is_hit_four_points_more_easily) {
    // Level 1 against armour 10 needs a draw of 9; asleep, one of 5 will do.
    entity attacker = fighter(1, 10, 10, "1d4");
    entity monster = fighter(1, 10, 10, "0d0");
    game.player.creature.stats.armour_class = 10;
    game.player.creature.stats.hit_points = 100;
    for (entity* target : {&monster, &game.player}) {
        SCOPED_TRACE(target == &game.player ? "the player" : "a monster");
        // Draws of 5 to 8 are the ones that miss an awake defender and hit a sleeping one, so the
        // two swings must differ.
        seed_where([] {
            int draw = peek_rnd(20);
            return draw >= 5 && draw < 9;
        });
        int32_t seed = game.rng_seed;
        target->creature.flags |= CR_AWAKE;
        int before = target->creature.stats.hit_points;
        EXPECT_FALSE(roll_attack(&attacker, target, nullptr, false));
        EXPECT_EQ(target->creature.stats.hit_points, before);
        // The first swing used up draws, so the seed is put back to give the second the very same
        // one.
        game.rng_seed = seed;
        target->creature.flags &= static_cast<uint16_t>(~CR_AWAKE);
        EXPECT_TRUE(roll_attack(&attacker, target, nullptr, false));
        EXPECT_LT(target->creature.stats.hit_points, before);
    }
}

// A ring of protection lowers the armour class, which makes the player harder to hit: mail of 7
// with a ring of 2 counts as 5, and 20 - 1 - 5 is 14.
TEST_F(melee_test, player_armour_is_the_worn_armour_less_rings_of_protection) {
    entity* mail = pack_item(ARMOUR, A_RING_MAIL, "0d0", "0d0");
    mail->item.ac_or_charges = 7;
    entity* ring = pack_item(RING, R_PROTECTION, "0d0", "0d0");
    ring->item.ac_or_charges = 2;
    game.worn_armour = mail;
    game.left_ring = ring;
    entity attacker = fighter(1, 10, 10, "1d1");
    // Against armour 5 a level-1 monster needs 14 or more.
    for (int32_t seed = 1; seed < 100; ++seed) {
        game.rng_seed = seed;
        int draw = peek_rnd(20);
        EXPECT_EQ(roll_attack(&attacker, &game.player, nullptr, false), draw >= 14);
    }
}

TEST_F(melee_test, fired_missile_gains_the_launchers_bonuses_and_rings_only_help_the_wielded) {
    entity* bow = pack_item(WEAPON, W_SHORT_BOW, "1d1", "1d1");
    bow->item.hit_bonus = 3;
    bow->item.damage_bonus = 5;
    entity* arrow = pack_item(WEAPON, W_ARROW, "1d1", "1d1");
    arrow->item.flags = IT_MISSILE;
    arrow->item.fired_by = W_SHORT_BOW;
    entity* ring = pack_item(RING, R_INCREASE_DAMAGE, "0d0", "0d0");
    ring->item.ac_or_charges = 2;
    game.left_ring = ring;
    // Strength 10 has no damage bonus, and armour 40 lets every shot land, so the damage shows
    // only the dice and the item bonuses.
    game.player.creature.stats.strength = 10;
    entity target = fighter(1, 10, 40, "0d0");

    game.wielded_weapon = bow;
    game.rng_seed = 7;
    roll_attack(&game.player, &target, arrow, true);
    // The arrow's 1d1 gives 1 and the wielded bow adds its 5. The ring's 2 are missing because the
    // arrow itself is not wielded.
    EXPECT_EQ(1000 - target.creature.stats.hit_points, 1 + 5);

    target.creature.stats.hit_points = 1000;
    // Without the bow in hand the arrow does its bare 1.
    game.wielded_weapon = nullptr;
    roll_attack(&game.player, &target, arrow, true);
    EXPECT_EQ(1000 - target.creature.stats.hit_points, 1);

    target.creature.stats.hit_points = 1000;
    // With the arrow as the wielded weapon, the ring's 2 count and the bow's 5 do not.
    game.wielded_weapon = arrow;
    roll_attack(&game.player, &target, arrow, false);
    EXPECT_EQ(1000 - target.creature.stats.hit_points, 1 + 2);
}

TEST_F(melee_test, spent_wand_of_striking_swings_once_more_then_is_a_dead_stick) {
    entity* wand = pack_item(STICK, WS_STRIKING, "2d1", "1d1");
    // With no charge left, the next swing turns the wand's damage to "0d0", but that swing still
    // counts the bonus of 3 it had before.
    wand->item.ac_or_charges = 0;
    wand->item.hit_bonus = 0;
    wand->item.damage_bonus = 3;
    game.player.creature.stats.strength = 10;
    entity target = fighter(1, 10, 40, "0d0");
    game.rng_seed = 3;
    EXPECT_TRUE(roll_attack(&game.player, &target, wand, false));
    EXPECT_EQ(1000 - target.creature.stats.hit_points, 3);  // "0d0" with the old bonus
    EXPECT_STREQ(wand->item.wield_damage, "0d0");
    EXPECT_EQ(wand->item.damage_bonus, 0);
    // The count stays at 0 and does not go negative.
    EXPECT_EQ(wand->item.ac_or_charges, 0);

    target.creature.stats.hit_points = 1000;
    // The bonus is gone too, so a second swing still hits but takes nothing from the 1000 points.
    roll_attack(&game.player, &target, wand, false);
    EXPECT_EQ(target.creature.stats.hit_points, 1000);
}

// A null name stands for the player, on either side of the blow. The defender is passed in all the
// same, to show that the terse form leaves it out.
TEST_F(melee_test, terse_reports_name_no_defender) {
    game.terse = true;
    struct case_row {
        bool hit;
        const char* attacker;
        const char* shown;
    };
    for (case_row c : {case_row{true, nullptr, "You hit"}, case_row{false, nullptr, "You miss"},
                       case_row{true, "kobold", "The kobold hit"}, case_row{false, "kobold", "The kobold misses"}}) {
        // Puts the message column back to the start, so that a new report does not wait at
        // "--More--" behind the last one.
        msg_column = 0;
        const char* defender = c.attacker == nullptr ? "kobold" : nullptr;
        if (c.hit) report_hit(c.attacker, defender);
        else report_miss(c.attacker, defender);
        EXPECT_EQ(message_line(), c.shown);
    }
}

// A single draw of rnd(4) picks the wording, and the same number picks matching verbs for the
// player and for a monster. The order of these lists therefore matters.
TEST_F(melee_test, full_reports_pick_one_of_four_verbs) {
    const std::vector<std::string> player_hits = {
        "You scored an excellent hit on the bat", "You hit the bat", "You have injured the bat",
        "You swing and hit the bat"};
    const std::vector<std::string> monster_hits = {
        "The bat scored an excellent hit on you", "The bat hit you", "The bat has injured you",
        "The bat swings and hits you"};
    const std::vector<std::string> player_misses = {"You miss the bat", "You swing and miss the bat",
                                                    "You barely miss the bat", "You don't hit the bat"};
    const std::vector<std::string> monster_misses = {"The bat misses you", "The bat swings and misses you",
                                                     "The bat barely misses you", "The bat doesn't hit you"};
    for (int32_t seed = 1; seed < 40; ++seed) {
        game.rng_seed = seed;
        auto verb = static_cast<std::size_t>(peek_rnd(4));
        msg_column = 0;
        report_hit(nullptr, "bat");
        EXPECT_EQ(message_line(), player_hits[verb]);
        // A report uses up its draw, so the seed is set again before the next one to keep the
        // expected verb.
        game.rng_seed = seed;
        msg_column = 0;
        report_hit("bat", nullptr);
        EXPECT_EQ(message_line(), monster_hits[verb]);
        game.rng_seed = seed;
        msg_column = 0;
        report_miss(nullptr, "bat");
        EXPECT_EQ(message_line(), player_misses[verb]);
        game.rng_seed = seed;
        msg_column = 0;
        report_miss("bat", nullptr);
        EXPECT_EQ(message_line(), monster_misses[verb]);
    }
}

// Blindness hides the monster's name in reports and in combatant_name, but the player is still
// "you".
TEST_F(melee_test, a_blind_player_names_everything_it) {
    game.player.creature.flags |= CR_BLIND;
    game.terse = true;
    report_hit("bat", nullptr);
    EXPECT_EQ(message_line(), "It hit");
    EXPECT_STREQ(combatant_name(nullptr, false), "you");
    EXPECT_STREQ(combatant_name("bat", false), "it");
}

// Only a weapon is named by its kind; another thrown item, here a potion, gets the wording with
// "You".
TEST_F(melee_test, missile_reports_name_the_weapon_kind) {
    entity* dagger = pack_item(WEAPON, W_DAGGER, "1d6", "1d4");
    entity* potion = pack_item(POTION, 0, "0d0", "0d0");
    report_missile_hit(dagger, "jackal");
    EXPECT_EQ(message_line(), "The dagger hits the jackal");
    msg_column = 0;
    report_missile_miss(potion, "jackal");
    EXPECT_EQ(message_line(), "You missed the jackal");
}

// The character passed in is the one the player saw. As it is not the mimic's own letter, the
// attack stops at the disguise: it returns false, rolls no damage and shows no message, but the
// mimic wakes.
TEST_F(melee_test, bumping_a_disguised_mimic_reveals_it_without_a_blow) {
    entity* mimic = place_monster('M', 11, 8);
    mimic->creature.shown_as = '!';
    int hit_points = mimic->creature.stats.hit_points;
    EXPECT_FALSE(player_attacks(at(11, 8), '!', nullptr, false));
    EXPECT_EQ(mimic->creature.shown_as, 'M');
    EXPECT_EQ(mimic->creature.stats.hit_points, hit_points);
    EXPECT_TRUE(mimic->creature.flags & CR_AWAKE);
    EXPECT_EQ(message_line(), "");
}

TEST_F(melee_test, a_thrown_dagger_at_a_mimic_warns_and_fights_on) {
    entity* dagger = pack_item(WEAPON, W_DAGGER, "1d6", "1d4");
    entity* mimic = place_monster('M', 14, 8);
    // First the warning, which waits at "--More--" for the blow's message.
    mimic->creature.shown_as = ']';
    game.rng_seed = 11;
    // With no keys to answer the prompt, the run stops at the warning. The disguise is already off
    // by then, so it is dropped before the message waits.
    run_with_keys("", [&] { player_attacks(at(14, 8), ']', dagger, true); });
    EXPECT_EQ(mimic->creature.shown_as, 'M');
    EXPECT_EQ(message_line(), "Wait! That's a mimic!--More--");

    // Then the blow itself, as for any monster.
    reset_message_line();
    // The first run removed the disguise, so it has to be put back for the warning to come again.
    mimic->creature.shown_as = ']';
    game.rng_seed = 11;
    // The spaces answer the prompts, so the throw goes on to its end. Depending on the dice it may
    // hit, miss or kill, and all three endings are accepted.
    run_with_keys("   ", [&] { player_attacks(at(14, 8), ']', dagger, true); });
    std::string line = message_line();
    EXPECT_TRUE(line == "The dagger hits the mimic" || line == "The dagger misses the mimic" ||
                line == "You have defeated the mimic")
        << line;
}

TEST_F(melee_test, glowing_hands_confuse_the_monster_hit) {
    entity* snake = place_monster('S', 11, 8);
    // Enough hit points to survive the blow, since the confusion is only worth reporting on a
    // living monster.
    snake->creature.stats.hit_points = 100;
    game.player.creature.flags |= CR_CONFUSE_ON_HIT;
    // 19 is the highest draw, so the blow lands.
    seed_where([] { return peek_rnd(20) == 19; });
    run_with_keys("    ", [] { player_attacks(at(11, 8), 'S', nullptr, false); });
    EXPECT_TRUE(snake->creature.flags & CR_CONFUSED);
    // The glow is spent by the one hit that passes it on.
    EXPECT_FALSE(game.player.creature.flags & CR_CONFUSE_ON_HIT);
    EXPECT_EQ(message_line(), "The snake appears confused");
}

TEST_F(melee_test, a_kill_gives_experience_and_clears_the_square) {
    entity* kobold = place_monster('K', 11, 8);
    kobold->creature.stats.hit_points = 1;
    // Read before the fight, because the kill takes the monster off the level and its record must
    // not be used afterwards.
    int value = kobold->creature.stats.experience;
    seed_where([] { return peek_rnd(20) == 19; });
    run_with_keys("    ", [] { player_attacks(at(11, 8), 'K', nullptr, false); });
    EXPECT_EQ(message_line(), "You have defeated the kobold");
    EXPECT_EQ(game.player.creature.stats.experience, value);
    EXPECT_EQ(monster_on(at(11, 8)), nullptr);
    // The kobold was the only monster, so the level's list is empty once it is removed.
    EXPECT_EQ(game.level_monsters, nullptr);
}

// In terse mode the kill message drops both "You have" and the article.
TEST_F(melee_test, terse_kill_message) {
    game.terse = true;
    entity* bat = place_monster('B', 11, 8);
    bat->creature.stats.hit_points = 1;
    seed_where([] { return peek_rnd(20) == 19; });
    run_with_keys("    ", [] { player_attacks(at(11, 8), 'B', nullptr, false); });
    EXPECT_EQ(message_line(), "Defeated bat");
}

TEST_F(melee_test, killing_a_fungus_frees_the_player_and_resets_its_grip) {
    entity* fungus = place_monster('F', 11, 8);
    fungus->creature.stats.hit_points = 1;
    game.player.creature.flags |= CR_HELD;
    // The grip is kept twice: as a count, and as dice text in the monster table's row for 'F'.
    // Both are set here so that the test can see both go back to zero, along with the held flag.
    game.fungus_grip = 3;
    std::strcpy(monster_row('F').stats.damage_dice, "3d1");
    seed_where([] { return peek_rnd(20) == 19; });
    run_with_keys("    ", [] { player_attacks(at(11, 8), 'F', nullptr, false); });
    EXPECT_FALSE(game.player.creature.flags & CR_HELD);
    EXPECT_EQ(game.fungus_grip, 0);
    EXPECT_STREQ(monster_row('F').stats.damage_dice, "000d0");
}

// The grip hurts even when the swing fails: with a grip of 2, the player's 10 hit points fall to
// 8.
TEST_F(melee_test, a_fungus_miss_still_costs_its_grip) {
    entity* fungus = place_monster('F', 11, 8);
    fungus->creature.flags |= CR_AWAKE;
    game.fungus_grip = 2;
    game.player.creature.stats.hit_points = 10;
    // Armour -30 cannot be hit, so the fungus misses.
    game.player.creature.stats.armour_class = -30;
    run_with_keys("    ", [&] { monster_attacks(fungus); });
    EXPECT_EQ(game.player.creature.stats.hit_points, 8);
    std::string line = message_line();
    // The verb of a miss varies with the draw, so only the start of the line is compared.
    EXPECT_EQ(line.rfind("The violet fungi ", 0), 0u) << line;
}

TEST_F(melee_test, a_floating_eye_neither_hits_nor_misses_aloud) {
    entity* eye = place_monster('E', 11, 8);
    eye->creature.flags |= CR_CANCELLED;  // the gaze has its own message
    // Armour -30 forces a miss and 40 a hit, so both outcomes are shown to be silent.
    for (int armour : {-30, 40}) {
        game.player.creature.stats.armour_class = static_cast<int8_t>(armour);
        msg_column = 0;
        // An empty message clears the line, so that text from before cannot pass for a report.
        show_message("");
        run_with_keys("", [&] { monster_attacks(eye); });
        EXPECT_EQ(message_line(), "");
    }
}

TEST_F(melee_test, a_monster_that_kills_the_player_ends_the_game) {
    entity* hobgoblin = place_monster('H', 11, 8);
    game.player.creature.stats.hit_points = 1;
    game.player.creature.stats.armour_class = 40;
    // The value that comes back is the exit code of a game that ended; it would be empty if the
    // player had lived. Armour 40 makes sure the blow lands, and one hit point is all it has to
    // take.
    std::optional<int> ended = run_with_keys("    ", [&] { monster_attacks(hobgoblin); });
    EXPECT_EQ(ended, 0);
}

// A save succeeds when a draw of 1 to 20 reaches a target that falls by one for two levels. A
// level-4 player needs 12 against poison.
TEST_F(melee_test, saving_throws_ease_with_level_and_rings_of_protection) {
    game.player.creature.stats.level = 4;
    for (int32_t seed = 1; seed < 100; ++seed) {
        game.rng_seed = seed;
        int draw = peek_rnd(20) + 1;
        EXPECT_EQ(player_save(SAVE_POISON), draw >= 12);
    }
    entity* ring = pack_item(RING, R_PROTECTION, "0d0", "0d0");
    ring->item.ac_or_charges = 2;
    game.right_ring = ring;
    for (int32_t seed = 1; seed < 100; ++seed) {
        game.rng_seed = seed;
        int draw = peek_rnd(20) + 1;
        // Against magic the player would need 15 at level 4; the ring's 2 bring that down to 13.
        EXPECT_EQ(player_save(SAVE_MAGIC), draw >= 13);
        game.rng_seed = seed;
        // The ring does not help against poison, so the limit of 12 stays as it was without it.
        EXPECT_EQ(player_save(SAVE_POISON), draw >= 12);
    }
    entity troll = fighter(6, 10, 4, "1d8");
    for (int32_t seed = 1; seed < 100; ++seed) {
        game.rng_seed = seed;
        int draw = peek_rnd(20) + 1;
        // Monsters follow the same rule without rings: level 6 is two levels above the player's 4,
        // so the 15 for magic becomes 14.
        EXPECT_EQ(monster_save(SAVE_MAGIC, &troll), draw >= 14);
    }
}

}  // namespace
