// Saving and restoring as a player meets them: a game saved and restored
// goes on exactly as the game that was never saved, and a file that cannot
// be written or read never costs the player a game.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <sstream>

#include "core/entity_list.h"
#include "core/file_paths.h"
#include "core/game_state.h"
#include "core/scheduler.h"
#include "display/message_line.h"
#include "display/screen.h"
#include "dungeon/level_map.h"
#include "effects/timed_effects.h"
#include "game/command_loop.h"
#include "game/startup.h"
#include "game/timer_routines.h"
#include "items/item_names.h"
#include "monsters/monster_creation.h"
#include "monsters/pursuit.h"
#include "persistence/save_blocks.h"
#include "persistence/save_game.h"
#include "persistence/save_test_support.h"
#include "support/game_fixture.h"

namespace {


// Everything of the state that a save must carry, written out so that two
// states can be compared as text.
std::string describe_state() {
    // Two states are compared from different runs, where addresses differ, so pointers are written
    // as list positions, table indices or names, never as values.
    std::ostringstream out;
    auto place = [](const map_pos& p) { return std::to_string(p.x) + "," + std::to_string(p.y); };
    auto item_line = [&](const entity* e) {
        const item_view& v = e->item;
        // int() makes a field held in a byte print as a number; streamed as it stands, 10 would
        // come out as a line break.
        out << "  item " << v.item_class << int(v.kind) << " at " << place(v.location) << " q" << int(v.quantity)
            << " +" << int(v.hit_bonus) << "/" << int(v.damage_bonus) << " ac" << v.ac_or_charges << " f" << v.flags
            << " g" << int(v.missile_group) << " " << v.wield_damage << "/" << v.thrown_damage << " by"
            << int(v.fired_by) << "\n";
    };
    // A target is a pointer to a position inside some other record, so it is identified by
    // comparing addresses with each place that can own one. The first match wins, and "elsewhere"
    // stands for an owner not searched here.
    auto target_of = [&](const map_pos* target) -> std::string {
        if (target == nullptr) return "none";
        if (target == &game.player.creature.location) return "player";
        int32_t i = 0;
        // The index restarts for each list, so "monster 2" and "item 2" are both third from the
        // head; a restore that reversed a list would change the text.
        for (entity* m = game.level_monsters; m != nullptr; m = m->next, ++i)
            if (&m->creature.location == target) return "monster " + std::to_string(i);
        i = 0;
        for (entity* it = game.level_items; it != nullptr; it = it->next, ++i)
            if (&it->item.location == target) return "item " + std::to_string(i);
        for (int r = 0; r < MAX_ROOMS; ++r)
            if (&game.room_table[r].gold_pos == target) return "gold " + std::to_string(r);
        return "elsewhere";
    };
    // Rooms and passages share one record type but live in two tables, so the table has to be
    // found before the index means anything.
    auto place_of = [&](const room* r) -> std::string {
        for (int i = 0; i < MAX_ROOMS; ++i)
            if (r == &game.room_table[i]) return "room " + std::to_string(i);
        for (int i = 0; i < MAX_PASSAGES; ++i)
            if (r == &game.passage_table[i]) return "passage " + std::to_string(i);
        return r == nullptr ? "nowhere" : "elsewhere";
    };
    // Used for the player and the monsters alike; what a creature carries follows its own line in
    // list order.
    auto creature_lines = [&](const entity* e) {
        const creature_view& c = e->creature;
        out << " creature " << c.letter << " at " << place(c.location) << " f" << c.flags << " hp"
            << c.stats.hit_points << "/" << int(c.stats.max_hit_points) << " str" << c.stats.strength << " xp"
            << c.stats.experience << " " << c.stats.damage_dice << " target " << target_of(c.target) << " in "
            << place_of(c.room_ref) << " under " << int(c.under_char) << " shown " << int(c.shown_as) << "\n";
        for (const entity* i = c.carried; i != nullptr; i = i->next) item_line(i);
    };
    // The player comes first, and worn and wielded things are given as positions in the pack,
    // which ties each to the right item and not merely to an equal one.
    creature_lines(&game.player);
    out << "worn " << list_position(game.player.creature.carried, game.worn_armour) << " wielded "
        << list_position(game.player.creature.carried, game.wielded_weapon) << " rings "
        << list_position(game.player.creature.carried, game.left_ring) << ","
        << list_position(game.player.creature.carried, game.right_ring) << "\n";
    for (const entity* i = game.level_items; i != nullptr; i = i->next) item_line(i);
    for (const entity* m = game.level_monsters; m != nullptr; m = m->next) creature_lines(m);
    for (int x = 0; x < MAP_COLS; ++x)
        for (int y = 0; y < MAP_ROWS; ++y) {
            // The grid of monsters is written apart from the monster list, so a restored monster
            // that is listed but not placed on its square shows up as a difference.
            if (game.monster_at[x][y] != nullptr)
                out << "square " << x << "," << y << " monster "
                    << list_position(game.level_monsters, game.monster_at[x][y]) << "\n";
            out << game.map_chars[x][y] << int(game.map_flags[x][y]) << (y == MAP_ROWS - 1 ? "\n" : "");
        }
    // Routines are function pointers, so their number is printed. Slots are written in table
    // order, so a timer restored into another slot counts as a change.
    for (const timer_slot& s : game.timer_slots)
        out << "slot " << s.phase << " " << routine_number(s.routine) << " " << s.argument << " " << s.turns_left
            << "\n";
    for (int k = 0; k < SCROLL_KIND_COUNT; ++k)
        out << "scroll " << game.scroll_titles[k] << " " << game.scroll_known[k] << " " << game.scroll_guesses[k]
            << " " << int(game.scroll_kinds[k].probability) << " " << game.scroll_kinds[k].worth << "\n";
    for (int k = 0; k < POTION_KIND_COUNT; ++k)
        out << "potion " << game.potion_colours[k] << " " << game.potion_known[k] << " " << game.potion_guesses[k]
            << "\n";
    for (int k = 0; k < RING_KIND_COUNT; ++k)
        out << "ring " << game.ring_stones[k] << " " << game.ring_known[k] << " " << game.ring_guesses[k] << " "
            << game.ring_kinds[k].worth << "\n";
    for (int k = 0; k < STICK_KIND_COUNT; ++k)
        out << "stick " << game.stick_types[k] << " " << game.stick_materials[k] << " " << game.stick_known[k]
            << " " << game.stick_guesses[k] << "\n";
    for (const room& r : game.room_table)
        out << "room " << place(r.location) << " " << place(r.size) << " gold " << r.gold_value << " at "
            << place(r.gold_pos) << " f" << r.flags << " exits " << int(r.exit_count) << "\n";
    for (const monster_kind& k : game.monster_table) out << "kind " << k.stats.damage_dice << k.stats.strength << "\n";
    // The seed is the most telling number: a single random draw too many or too few during play
    // leaves it different, even if nothing visible has changed yet.
    out << "numbers " << game.rng_seed << " " << game.dungeon_number << " " << game.depth << " " << game.max_depth
        << " " << game.gold_carried << " " << game.pack_count << " " << game.stomach_turns << " "
        << game.hunger_level << " " << game.rest_turns << " " << game.next_group << " " << game.wander_counter
        << " " << game.version_text << " " << game.player_name << " " << game.fruit_name << " "
        << game.monster_letters << " " << game.wanderer_letters << " " << game.terse << game.jump
        << game.has_amulet << game.genocide_scroll_made << game.wizard_mode << "\n";
    return out.str();
}

class save_game_test : public save_fixture {
protected:
    // A fresh process, as far as the game state and the screen go.
    void start_afresh() {
        // TearDown blanks the save path and SetUp sets it to the same target again. The folder
        // belongs to the test object and is untouched, so a file saved before this call can be
        // restored after it.
        TearDown();
        SetUp();
    }

    // Seed 11 with a kobold chasing the player, a running confusion and a
    // wielded weapon: the state a save must carry whole.
    void start_rich_game(bool hasted) {
        // The fixed seed makes every call build the same dungeon, which lets the saved run be
        // compared with a separate run that was never saved.
        start_new_game(11);
        game.score_disabled = true;
        map_pos p = game.player.creature.location;
        // Tries the 24 squares around the player, from two columns left. The break below leaves
        // only the inner loop; the outer one stops because the level then has a monster.
        for (int dx = -2; dx <= 2 && game.level_monsters == nullptr; ++dx)
            for (int dy = -2; dy <= 2; ++dy) {
                map_pos spot = offset(p, dx, dy);
                // on_map has to come before map_char and monster_on, which would otherwise be
                // asked about squares beyond the edge.
                if ((dx == 0 && dy == 0) || !on_map(spot) || map_char(spot) != '.' || monster_on(spot)) continue;
                make_monster(new_entity(), 'K', spot);
                // runto is told a square, not an entity, so the monster must already stand there.
                runto(spot);
                break;
            }
        // The wandering monsters' roll runs before the player's move and
        // draws every turn: a restored game that ran it once too often would
        // go its own way.
        stop_timer(wanderer_wait);
        start_daemon(wanderer_roll, 0, PHASE_BEFORE);
        // The fuse only ends the confusion after 40 turns; the flag that makes the player confused
        // is set separately, and the two must go together.
        start_fuse(end_confusion, 0, 40, PHASE_AFTER);
        game.player.creature.flags |= CR_CONFUSED;
        if (hasted) game.player.creature.flags |= CR_HASTED;
    }

    // Holds no value when the keys run out with the game still going, and the exit status when the
    // game ended.
    std::optional<int> play_from_start(const std::string& keys) {
        return run_with_keys(keys, [] { play_game(); });
    }

};

// Keys with spaces among them, for the "--More--" pauses the fights bring.
const std::string BEFORE = "lljj s hhkk s .. lljj ";
// Twenty keys besides the spaces. With the 16 in BEFORE that makes 36, fewer than the 40 turns of
// the confusion fuse as long as a key costs no more than one turn, so the save carries a timer
// partly run down.
const std::string AFTER = "jjll s hhh kk s lll .. jj hh ";

// Plays each case twice from the same seed: once straight through, once with a save and a restore
// between BEFORE and AFTER. Screen and state must then agree.
TEST_F(save_game_test, a_restored_game_goes_on_as_the_game_never_saved) {
    struct resume_case {
        const char* name;
        bool hasted;
        // The third case adds one "s" to the keys, which shifts the save by one move and so puts
        // it in the other half of a hasted turn.
        std::string before;
    };
    // A hasted player may save in the first or the second move of a turn.
    for (const resume_case& c : {resume_case{"plain", false, BEFORE}, resume_case{"hasted, first move", true, BEFORE},
                                 resume_case{"hasted, second move", true, BEFORE + "s"}}) {
        SCOPED_TRACE(c.name);
        bool hasted = c.hasted;
        start_rich_game(hasted);
        ASSERT_FALSE(play_from_start(c.before).has_value());
        // Running out of keys leaves the game as it stands, so this second call carries on from
        // where the first stopped.
        ASSERT_FALSE(run_with_keys(AFTER, [] { play_game(); }).has_value());
        std::string never_saved_screen = terminal.screen();
        // Both results are kept as text because start_afresh wipes the game they describe.
        std::string never_saved_state = describe_state();

        start_afresh();
        start_rich_game(hasted);
        ASSERT_FALSE(play_from_start(c.before).has_value());
        // Guards the comparison: a level without monsters or items would match even if their lists
        // were not saved.
        ASSERT_NE(game.level_monsters, nullptr);
        ASSERT_NE(game.level_items, nullptr);
        // "S" asks for the save and "y" confirms it; a saved game ends the process with status 0.
        EXPECT_EQ(play_from_start("Sy"), 0);

        start_afresh();
        ASSERT_TRUE(restore_game(folder.file("grolt52.sav").c_str()));
        EXPECT_FALSE(std::filesystem::exists(folder.file("grolt52.sav"))) << "a restored file is deleted";
        // Resuming must enter the turn where the save left it. Running the turn's opening timers
        // again would draw extra random numbers and change the seed.
        ASSERT_FALSE(run_with_keys(AFTER, [] { resume_restored_game(); }).has_value());
        EXPECT_EQ(terminal.screen(), never_saved_screen);
        EXPECT_EQ(describe_state(), never_saved_state);
        start_afresh();
    }
}

TEST_F(save_game_test, the_state_comes_back_whole) {
    start_rich_game(false);
    ASSERT_FALSE(play_from_start(BEFORE).has_value());
    // References of every kind: a monster heading for another, one for an
    // item, one for a room's gold, and the pack's worn and wielded items.
    entity* first = game.level_monsters;
    // The next line follows two links from the head, so fewer than three monsters would mean a
    // null pointer.
    ASSERT_GE(list_length(first), 3);
    // After this the third monster's target is described as "monster 0", and the next step makes
    // the first monster's "item 0".
    first->next->next->creature.target = &first->creature.location;
    ASSERT_NE(game.level_items, nullptr);
    first->creature.target = &game.level_items->item.location;
    // A monster in a passage is saved without its room and finds its
    // passage record again; a target of no listed kind becomes the player.
    bool in_passage = false;
    for (int x = 0; x < MAP_COLS && !in_passage; ++x)
        for (int y = 0; y < MAP_ROWS && !in_passage; ++y) {
            map_pos spot = at(x, y);
            if (!(map_flag(spot) & PLACE_CORRIDOR) || monster_on(spot) != nullptr || map_char(spot) != '#') continue;
            // The old square is cleared while location still names it. Moving the location first
            // would leave a stale entry in the grid, and the monster would stand on two squares.
            monster_on(first->creature.location) = nullptr;
            first->creature.location = spot;
            monster_on(spot) = first;
            // The record is looked up from the new square, since the monster would otherwise still
            // refer to the room it came from.
            first->creature.room_ref = room_at(spot);
            in_passage = true;
        }
    ASSERT_TRUE(in_passage);
    ASSERT_NE(first->creature.room_ref, nullptr);
    // Points at a position that no creature, item or room owns, the case that target_of calls
    // "elsewhere".
    first->next->creature.target = &game.chase_step;
    game.room_table[4].gold_value = 17;
    game.player.creature.target = &game.room_table[4].gold_pos;
    // A guessed potion and a known ring differ from an untouched table, so losing either in the
    // file would be noticed.
    std::snprintf(game.potion_guesses[3], NAME_SIZE, "%s", "fizzy");
    game.ring_known[2] = true;
    std::string screen = terminal.screen();
    ASSERT_TRUE(write_save_file(folder.file("full.sav").c_str()));
    // Set only after the save is written: the file must be made from the unlisted target, while
    // the description taken next has to show the player, as the restored game will.
    first->next->creature.target = &game.player.creature.location;
    std::string before = describe_state();

    start_afresh();
    ASSERT_TRUE(restore_game(folder.file("full.sav").c_str()));
    EXPECT_EQ(describe_state(), before);
    std::string restored_screen = terminal.screen();
    // Compares from the first line break on, so the top line of the screen may differ.
    EXPECT_EQ(restored_screen.substr(restored_screen.find('\n')), screen.substr(screen.find('\n')));
    // start_afresh had set the path to grolt52.sav; restoring from another file makes that file
    // the place of the next save.
    EXPECT_EQ(std::string(save_file_path), folder.file("full.sav"));
}

}  // namespace
