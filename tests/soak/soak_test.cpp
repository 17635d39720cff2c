// Many games of random keys: the game must never crash and must keep its
// bookkeeping sound after every turn. A random player dies young, so in three
// games of four the player is kept alive to use up all the keys: in one of
// those the game starts deep down among the stronger monsters, and in another
// the monsters with special attacks keep coming at a player who carries loose
// magic for the thieves and wears a ring. Every game is recorded, and then
// played back from its recording in a fresh state: the playback must end on
// the game's screen and its whole state, so each game checks determinism.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/entity_list.h"
#include "core/file_paths.h"
#include "core/game_state.h"
#include "core/item_tables.h"
#include "core/process_exit.h"
#include "core/scheduler.h"
#include "core/text.h"
#include "display/key_input.h"
#include "display/message_history.h"
#include "display/screen.h"
#include "dungeon/level_builder.h"
#include "dungeon/level_map.h"
#include "effects/timed_effects.h"
#include "game/command_loop.h"
#include "game/playback.h"
#include "game/startup.h"
#include "items/item_generation.h"
#include "items/pack.h"
#include "items/potions.h"
#include "monsters/monster_creation.h"
#include "monsters/pursuit.h"
#include "persistence/options.h"
#include "persistence/recorder.h"
#include "persistence/recording_format.h"
#include "persistence/save_blocks.h"
#include "platform/hosted_mode.h"
#include "persistence/save_game.h"
#include "platform/input_points.h"
#include "platform/signals.h"
#include "support/game_fixture.h"

namespace {

constexpr int BATCHES = 8;
// Fifteen games of each of the four kinds.
constexpr int GAMES_PER_BATCH = 60;
constexpr int KEYS_PER_GAME = 2000;
// Prompts and "--More--" pauses eat most keys, so a game kept alive gets
// more of them: enough to go hungry, faint and gain levels.
constexpr int KEYS_PER_HARDY_GAME = 10000;
// Runs, counts and helpless spells can turn one key into many turns.
constexpr int TURNS_PER_GAME = 20000;
// Each batch stops starting new games after this long, so a slow machine
// still finishes the soak in bounded time.
constexpr auto BATCH_TIME_LIMIT = std::chrono::seconds(20);
// A kept-alive player has this many hit points back after every command:
// enough to outlast a dragon's round, and room below the 8-bit field's top
// for a few levels gained within one command.
constexpr int8_t HARDY_HIT_POINTS = 90;
constexpr int DEEPEST_START = 30;
// Turns between two saves read back in place.
constexpr int SAVE_EVERY = 250;
// In the games that are not kept alive, the interrupt signal comes at random
// between turns about this often; the next random key answers the question.
constexpr int TURNS_PER_INTERRUPT = 100;
// In a beset game a monster with a special attack comes this often.
constexpr int TURNS_BETWEEN_ASSAILANTS = 40;
constexpr const char* ASSAILANTS = "AEFLNRVW";
// The folder of the records that endings write, inside the soak's folder.
constexpr const char* RECORDS = "records";

enum class game_kind { plain, hardy, hardy_deep, hardy_beset };

game_kind kind_of_game(int index) {
    switch (index % 4) {
        case 0: return game_kind::plain;
        case 1: return game_kind::hardy;
        case 2: return game_kind::hardy_deep;
        default: return game_kind::hardy_beset;
    }
}

// Keys a player might press. Those that leave the game or wait on the world
// outside (a confirmed quit, a completed save, shell, suspend, wizard
// password) are left out; the interrupt comes as the signal it is (play_one_game); Ctrl-V writes
// its options file into a folder of the soak's own.
std::vector<std::string> key_choices() {
    std::vector<std::string> keys;
    for (char step : std::string("hjklyubn")) {
        for (int weight = 0; weight < 6; ++weight) keys.emplace_back(1, step);
        keys.emplace_back(1, static_cast<char>(step - 'a' + 'A'));
        keys.push_back(std::string("f") + step);
    }
    // Spaces and escapes answer the "--More--" pauses and the prompts, which
    // would otherwise swallow most of the keys.
    for (int weight = 0; weight < 16; ++weight) keys.emplace_back(" ");
    for (int weight = 0; weight < 6; ++weight) keys.emplace_back(1, static_cast<char>(ESCAPE));
    for (const char* key : {"s", ".", "i", "I", "q", "r", "e", "w", "W", "T", "P", "R", "d", "c", "D",
                            "t", "z", "^", ">", "<", "/", "?", "v", "M", "o", "a", "b", "c", "d", "e", "f", "g", "3", "12"})
        keys.emplace_back(key);
    // The save command, answered with Escape: the game goes on unsaved.
    keys.emplace_back("S\x1b");
    // The quit command, answered with Escape: the player stays.
    keys.emplace_back("Q\x1b");
    keys.emplace_back(1, static_cast<char>(CTRL('R')));
    keys.emplace_back(1, static_cast<char>(CTRL('L')));
    keys.emplace_back(1, static_cast<char>(CTRL('V')));
    keys.emplace_back("\n");
    return keys;
}

// In every other four games the soak's folder is the player's and the game
// is hosted.
bool hosted_game(int index) { return index % 8 >= 4; }
// What a hosted player's file names must not reach.
const std::filesystem::path ELSEWHERE = std::filesystem::temp_directory_path() / "grolt-soak-elsewhere.sav";

// There the shell and the wizard's key answer at once, and names out of
// the folder are refused, at the save command and in the options screen.
std::vector<std::string> hosted_key_choices() {
    std::vector<std::string> keys = key_choices();
    keys.emplace_back("!");
    keys.emplace_back(1, static_cast<char>(CTRL('P')));
    keys.emplace_back("Sn../grolt-soak-up.sav\n \x1b");
    keys.emplace_back("Sn" + ELSEWHERE.string() + "\n \x1b");
    keys.emplace_back("o\n\n\n\n\n\n\n\n../grolt-soak-up.sav\n\x1b");
    return keys;
}

std::string random_keys(std::mt19937& generator, const std::vector<std::string>& choices, int count) {
    std::uniform_int_distribution<std::size_t> pick(0, choices.size() - 1);
    std::string keys;
    while (static_cast<int>(keys.size()) < count) keys += choices[pick(generator)];
    keys.resize(static_cast<std::size_t>(count));
    return keys;
}

bool holds_location(entity* list, const map_pos* spot) {
    for (entity* item = list; item != nullptr; item = item->next)
        if (&item->item.location == spot) return true;
    return false;
}

// A monster heads for the player, another monster, an item (on the floor or
// one the player has just taken from under it), a room's gold, or nothing.
bool target_lives(const map_pos* target) {
    if (target == nullptr || target == &game.player.creature.location) return true;
    for (const room& place : game.room_table)
        if (&place.gold_pos == target) return true;
    if (holds_location(game.level_items, target) || holds_location(game.player.creature.carried, target))
        return true;
    for (entity* monster = game.level_monsters; monster != nullptr; monster = monster->next)
        if (&monster->creature.location == target) return true;
    return false;
}

bool in_pack(const entity* item) {
    for (entity* e = game.player.creature.carried; e != nullptr; e = e->next)
        if (e == item) return true;
    return false;
}

// Each potion, scroll and food of a stack counts, a group of missiles once.
int pack_load() {
    int load = 0;
    for (entity* e = game.player.creature.carried; e != nullptr; e = e->next) {
        char cls = e->item.item_class;
        bool counted_singly = (cls == POTION || cls == SCROLL || cls == FOOD) && e->item.missile_group == 0;
        load += counted_singly ? e->item.quantity : 1;
    }
    return load;
}

bool timer_runs(timer_routine routine) {
    for (const timer_slot& slot : game.timer_slots)
        if (slot.phase != 0 && slot.routine == routine) return true;
    return false;
}

// A state may start without its ending timer only when every slot is taken.
bool free_timer_slot() {
    for (const timer_slot& slot : game.timer_slots)
        if (slot.phase == 0) return true;
    return false;
}

bool wears(int ring_kind) {
    for (entity* ring : {game.left_ring, game.right_ring})
        if (ring != nullptr && ring->item.kind == ring_kind) return true;
    return false;
}

// Potions drunk and scrolls read, kind by kind, seen from the outside: a
// unit of the kind left the pack without turning up on the level.
constexpr int MAGIC_KIND_COUNT = int{POTION_KIND_COUNT} + int{SCROLL_KIND_COUNT};

struct use_tally {
    std::array<bool, POTION_KIND_COUNT> drunk{};
    std::array<bool, SCROLL_KIND_COUNT> read{};

    static int units(entity* list, char cls, int kind) {
        int n = 0;
        for (entity* e = list; e != nullptr; e = e->next)
            if (e->item.item_class == cls && e->item.kind == kind) n += e->item.quantity;
        return n;
    }
    static int units_on_level(char cls, int kind) {
        int n = units(game.level_items, cls, kind);
        for (entity* m = game.level_monsters; m != nullptr; m = m->next) n += units(m->creature.carried, cls, kind);
        return n;
    }
    struct snapshot {
        int depth;
        std::array<int, MAGIC_KIND_COUNT> pack{}, level{};
    };
    static char class_of(int index) { return index < POTION_KIND_COUNT ? POTION : SCROLL; }
    static int kind_of(int index) { return index < POTION_KIND_COUNT ? index : index - POTION_KIND_COUNT; }
    static snapshot take() {
        snapshot now{game.depth, {}, {}};
        for (int i = 0; i < MAGIC_KIND_COUNT; ++i) {
            now.pack[static_cast<std::size_t>(i)] = units(game.player.creature.carried, class_of(i), kind_of(i));
            now.level[static_cast<std::size_t>(i)] = units_on_level(class_of(i), kind_of(i));
        }
        return now;
    }
    void note(const snapshot& before) {
        snapshot after = take();
        if (after.depth != before.depth) return;
        for (std::size_t i = 0; i < after.pack.size(); ++i) {
            if (after.pack[i] >= before.pack[i] || after.level[i] > before.level[i]) continue;
            int index = static_cast<int>(i);
            if (index < POTION_KIND_COUNT)
                drunk[i] = true;
            else
                read[i - POTION_KIND_COUNT] = true;
        }
    }
};

// Kept-alive players carry one of every potion kind or one of every scroll
// kind, so that the random player meets them all.
void stock_pack(game_kind kind) {
    char cls = kind == game_kind::hardy ? POTION : SCROLL;
    int count = cls == POTION ? int{POTION_KIND_COUNT} : int{SCROLL_KIND_COUNT};
    for (int k = 0; k < count; ++k) {
        entity* item = new_entity();
        item->item.item_class = cls;
        item->item.kind = static_cast<int8_t>(k);
        item->item.quantity = 1;
        copy_text(item->item.wield_damage, "0d0", sizeof item->item.wield_damage);
        copy_text(item->item.thrown_damage, "0d0", sizeof item->item.thrown_damage);
        add_to_pack(item, true);
    }
}

// The amulet is carried exactly when the game thinks so (a nymph may take it).
::testing::AssertionResult amulet_is_sound() {
    bool amulet = false;
    for (entity* e = game.player.creature.carried; e != nullptr; e = e->next)
        amulet = amulet || e->item.item_class == AMULET;
    if (amulet != game.has_amulet) return ::testing::AssertionFailure() << "amulet carried " << amulet;
    return ::testing::AssertionSuccess();
}

// A trap shown is a trap known, of one of the six kinds.
::testing::AssertionResult traps_are_sound() {
    for (int x = 0; x < MAP_COLS; ++x)
        for (int y = 0; y < MAP_ROWS; ++y) {
            if (game.map_chars[x][y] != '^') continue;
            uint8_t flags = game.map_flags[x][y];
            if (!(flags & PLACE_KNOWN) || (flags & PLACE_TRAP_KIND) > 5)
                return ::testing::AssertionFailure() << "trap at " << x << "," << y << " with flags " << int(flags);
        }
    return ::testing::AssertionSuccess();
}

// What is worn or on a hand is of its class; every item on the floor lies on
// the map, alone, where the map shows it.
::testing::AssertionResult items_are_where_they_belong() {
    if (game.worn_armour != nullptr && game.worn_armour->item.item_class != ARMOUR)
        return ::testing::AssertionFailure() << "worn armour of class " << game.worn_armour->item.item_class;
    for (entity* ring : {game.left_ring, game.right_ring})
        if (ring != nullptr && ring->item.item_class != RING)
            return ::testing::AssertionFailure() << "a ring of class " << ring->item.item_class;
    for (entity* item = game.level_items; item != nullptr; item = item->next) {
        map_pos p = item->item.location;
        if (!on_map(p)) return ::testing::AssertionFailure() << "item off the map at " << int(p.x) << "," << int(p.y);
        if (map_char(p) != item->item.item_class)
            return ::testing::AssertionFailure() << "item " << item->item.item_class << " at " << int(p.x) << ","
                                                 << int(p.y) << " under '" << map_char(p) << "'";
        for (entity* other = item->next; other != nullptr; other = other->next)
            if (other->item.location == p)
                return ::testing::AssertionFailure() << "two items at " << int(p.x) << "," << int(p.y);
    }
    return ::testing::AssertionSuccess();
}

// The history keeps at most its hundred texts, each shown at least once, and
// a text repeated in a row is one entry.
::testing::AssertionResult history_is_sound() {
    if (history_size() > HISTORY_LENGTH)
        return ::testing::AssertionFailure() << "a history of " << history_size() << " messages";
    for (int i = 0; i < history_size(); ++i) {
        history_entry entry = history_at(i);
        if (entry.text[0] == '\0' || entry.count < 1)
            return ::testing::AssertionFailure() << "history entry " << i << " \"" << entry.text << "\" x" << entry.count;
        if (i > 0 && std::strcmp(entry.text, history_at(i - 1).text) == 0)
            return ::testing::AssertionFailure() << "a repeat kept twice: " << entry.text;
    }
    return ::testing::AssertionSuccess();
}

// The records written so far: each one whole, with every section.
int sound_records(const char* folder) {
    int count = 0;
    std::error_code missing;
    for (const auto& file : std::filesystem::directory_iterator(folder, missing)) {
        std::ifstream in(file.path());
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        bool whole = text.rfind("Grolt: the record of a game\n", 0) == 0;
        for (const char* heading : {"\nPack\n", "\nDiscovered\n", "\nLast messages\n", "\nMap\n"})
            whole = whole && text.find(heading) != std::string::npos;
        if (!whole) return -1;
        ++count;
    }
    return count;
}

::testing::AssertionResult state_is_sound() {
    for (entity* monster = game.level_monsters; monster != nullptr; monster = monster->next) {
        const creature_view& mc = monster->creature;
        map_pos p = mc.location;
        if (p.x < 0 || p.x >= MAP_COLS || p.y < 0 || p.y >= MAP_ROWS)
            return ::testing::AssertionFailure() << "monster off the map at " << int(p.x) << "," << int(p.y);
        if (monster_on(p) != monster)
            return ::testing::AssertionFailure() << "monster " << mc.letter << " not on its square "
                                                 << int(p.x) << "," << int(p.y);
        if (mc.letter < 'A' || mc.letter > 'Z')
            return ::testing::AssertionFailure() << "monster of kind " << int(mc.letter);
        if (mc.stats.hit_points <= 0)
            return ::testing::AssertionFailure() << "monster " << mc.letter << " left standing with "
                                                 << mc.stats.hit_points << " hit points";
        if (!target_lives(mc.target))
            return ::testing::AssertionFailure() << "monster " << mc.letter << " heads for a freed position";
    }
    if (monster_on(game.player.creature.location) != nullptr)
        return ::testing::AssertionFailure() << "a monster stands on the player's square";
    for (int x = 0; x < MAP_COLS; ++x) {
        for (int y = 0; y < MAP_ROWS; ++y) {
            entity* there = game.monster_at[x][y];
            if (there != nullptr && !(there->creature.location == map_pos{static_cast<int8_t>(x), static_cast<int8_t>(y)}))
                return ::testing::AssertionFailure() << "square " << x << "," << y << " holds a monster standing elsewhere";
        }
    }
    if (game.pack_count < 0 || game.pack_count > MAX_PACK)
        return ::testing::AssertionFailure() << "pack count " << game.pack_count;
    if (game.pack_count != pack_load())
        return ::testing::AssertionFailure() << "pack count " << game.pack_count << " for a load of " << pack_load();
    for (entity* used : {game.worn_armour, game.wielded_weapon, game.left_ring, game.right_ring})
        if (used != nullptr && !in_pack(used))
            return ::testing::AssertionFailure() << "an item in use is not in the pack";
    if (game.left_ring != nullptr && game.left_ring == game.right_ring)
        return ::testing::AssertionFailure() << "one ring on both hands";
    const room* previous = game.previous_room;
    auto is_place = [previous](const auto& places) {
        for (const room& place : places)
            if (previous == &place) return true;
        return false;
    };
    if (previous != nullptr && !is_place(game.room_table) && !is_place(game.passage_table))
        return ::testing::AssertionFailure() << "the previous room is no room or passage of the level";
    if (::testing::AssertionResult placed = items_are_where_they_belong(); !placed) return placed;
    if (game.helpless_turns < 0)
        return ::testing::AssertionFailure() << "helpless for " << game.helpless_turns << " turns";
    const uint16_t flags = game.player.creature.flags;
    struct timed_state {
        uint16_t flag;
        timer_routine ender;
        const char* name;
    };
    for (const timed_state& state : {timed_state{CR_BLIND, end_blindness, "blind"},
                                     timed_state{CR_CONFUSED, end_confusion, "confused"},
                                     timed_state{CR_HASTED, end_haste, "hasted"},
                                     timed_state{CR_DETECTS_MONSTERS, monster_detection_fuse, "sensing monsters"}})
        if ((flags & state.flag) && !timer_runs(state.ender) && free_timer_slot())
            return ::testing::AssertionFailure() << "the player is " << state.name << " with nothing to end it";
    if ((flags & CR_SEE_INVISIBLE) && !timer_runs(end_see_invisible) && free_timer_slot() &&
        !wears(R_SEE_INVISIBLE))
        return ::testing::AssertionFailure() << "the player sees the invisible with nothing to end it";
    for (const timer_slot& slot : game.timer_slots)
        if (slot.phase != 0 && slot.phase != PHASE_BEFORE && slot.phase != PHASE_AFTER)
            return ::testing::AssertionFailure() << "a timer slot of phase " << slot.phase;
    std::error_code no_file;
    auto options_size = std::filesystem::file_size(options_file_path, no_file);
    if (!no_file && options_size != static_cast<std::uintmax_t>(OPTIONS_FILE_SIZE))
        return ::testing::AssertionFailure() << "options file of " << options_size << " bytes";
    if (::testing::AssertionResult amulet = amulet_is_sound(); !amulet) return amulet;
    if (::testing::AssertionResult traps = traps_are_sound(); !traps) return traps;
    const combat_stats& stats = game.player.creature.stats;
    if (stats.hit_points > stats.max_hit_points)
        return ::testing::AssertionFailure() << "hit points " << stats.hit_points << " above " << int(stats.max_hit_points);
    if (stats.max_hit_points < 1 || stats.level < 1 || stats.experience < 0)
        return ::testing::AssertionFailure() << "maximum hit points " << int(stats.max_hit_points) << ", level "
                                             << int(stats.level) << ", experience " << stats.experience;
    if (stats.strength < 3 || stats.strength > 31 || game.peak_stats.strength < 3 || game.peak_stats.strength > 31)
        return ::testing::AssertionFailure() << "strength " << stats.strength << " of " << game.peak_stats.strength;
    if (game.gold_carried < 0) return ::testing::AssertionFailure() << "gold " << game.gold_carried;
    if (game.stuck_turns < 0 || game.fungus_grip < 0)
        return ::testing::AssertionFailure() << "stuck " << game.stuck_turns << ", grip " << game.fungus_grip;
    if ((game.player.creature.flags & CR_HELD) && game.fungus_grip == 0)
        return ::testing::AssertionFailure() << "held with no grip";
    return history_is_sound();
}

// A kept-alive player also carries a wand or staff and a ring of the
// dungeon's choosing, so that zapping and the ring commands are played
// beside throwing, wielding and wearing what the pack starts with.
void give_magic_to_use() {
    entity* stick = new_entity();
    stick->item.item_class = STICK;
    stick->item.kind = static_cast<int8_t>(game.dungeon_number % STICK_KIND_COUNT);
    stick->item.quantity = 1;
    init_stick(stick);
    add_to_pack(stick, true);
    entity* ring = new_entity();
    ring->item.item_class = RING;
    ring->item.kind = static_cast<int8_t>(game.dungeon_number / 3 % RING_KIND_COUNT);
    ring->item.quantity = 1;
    ring->item.ac_or_charges = 1;
    give_no_damage(ring->item);
    add_to_pack(ring, true);
}

void keep_alive() {
    combat_stats& stats = game.player.creature.stats;
    stats.max_hit_points = HARDY_HIT_POINTS;
    stats.hit_points = HARDY_HIT_POINTS;
    // A wraith's drain kills a player with no experience at all.
    if (stats.experience == 0) stats.experience = 1;
}

// The stocked scrolls and the stick are loose magic for a nymph to take; the
// ring goes on the left hand from the start, where she must leave it.
void give_thieves_something() {
    for (entity* item = game.player.creature.carried; item != nullptr; item = item->next)
        if (item->item.item_class == RING && game.left_ring == nullptr) game.left_ring = item;
}

// A monster with a special attack comes up beside the player, awake and
// heading for him.
void send_assailant(std::mt19937& generator) {
    map_pos around = game.player.creature.location;
    std::uniform_int_distribution<int> step(-1, 1);
    std::uniform_int_distribution<std::size_t> letter(0, std::strlen(ASSAILANTS) - 1);
    for (int tries = 0; tries < 8; ++tries) {
        int dx = step(generator);
        int dy = step(generator);
        map_pos spot{static_cast<int8_t>(around.x + dx), static_cast<int8_t>(around.y + dy)};
        if ((dx == 0 && dy == 0) || spot.y < 1 || spot.y >= MAP_ROWS - 1 || spot.x < 0 || spot.x >= MAP_COLS) continue;
        char ch = game.map_chars[spot.x][spot.y];
        if ((ch != '.' && ch != '#') || monster_on(spot) != nullptr) continue;
        make_monster(new_entity(), ASSAILANTS[letter(generator)], spot);
        runto(spot);
        return;
    }
}

// The game carries on from its own save, read back in place: the file must
// hold all of the state, whatever the random player has made of it.
::testing::AssertionResult save_and_restore_in_memory() {
    std::size_t size = 0;
    const uint8_t* image = save_image(-1, size);
    if (image == nullptr) return ::testing::AssertionFailure() << "the state does not fit a save file";
    std::vector<uint8_t> copy(image, image + size);
    int32_t seed = game.rng_seed;
    int32_t monsters = list_length(game.level_monsters);
    int32_t items = list_length(game.level_items);
    int32_t pack = list_length(game.player.creature.carried);
    if (!restore_from_image(copy.data(), copy.size(), false))
        return ::testing::AssertionFailure() << "the game's own save was refused";
    if (seed != game.rng_seed || monsters != list_length(game.level_monsters) ||
        items != list_length(game.level_items) || pack != list_length(game.player.creature.carried))
        return ::testing::AssertionFailure() << "the restored game lost part of its state";
    return state_is_sound();
}

// What a game left behind: its screen and its whole state, as its save
// would hold it.
struct game_outcome {
    std::string screen;
    std::vector<uint8_t> state;
    bool ended = false;
};

std::vector<uint8_t> state_image() {
    std::size_t size = 0;
    const uint8_t* image = save_image(-1, size);
    return image == nullptr ? std::vector<uint8_t>{} : std::vector<uint8_t>(image, image + size);
}

// The recording as its game wrote it so far reads back whole: every line
// complete and sound, one key line for each key the game has read.
::testing::AssertionResult recording_is_sound(const std::string& path, int keys_read) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    recording_reader reader;
    const std::string text = bytes.str();
    reader.add_bytes(text.data(), text.size());
    recording_header header;
    if (reader.read_header(header) != read_result::done)
        return ::testing::AssertionFailure() << "the recording's header: " << reader.reason();
    input_record record;
    read_result result;
    while ((result = reader.read_record(record)) == read_result::done) {
    }
    if (result == read_result::damaged) return ::testing::AssertionFailure() << reader.reason();
    if (!reader.at_line_end()) return ::testing::AssertionFailure() << "the recording ends inside a line";
    if (reader.keys_read() != keys_read)
        return ::testing::AssertionFailure() << reader.keys_read() << " keys recorded of " << keys_read << " read";
    return ::testing::AssertionSuccess();
}

// Counts the keys the game reads, beside the recorder.
int keys_heard = 0;
void (*recorder_listener)(input_point, int) = nullptr;

class soak_test : public game_fixture, public ::testing::WithParamInterface<int> {
protected:
    // Plays until the keys run out, the game ends or the turn limit is met;
    // true when the game was still going at the end. A replay takes its
    // keys and interrupts from the recording being played back instead.
    bool play_one_game(int32_t dungeon_number, game_kind kind, int start_depth, const std::string& keys,
                       std::mt19937& generator, bool replaying = false) {
        // The game's own handlers, so that an interrupt takes the real road:
        // recorded by the handler, acted on by the main flow.
        attach_game_signals({quit_game, quiet_exit, emergency_save, restore_terminal_from_handler});
        std::uniform_int_distribution<int> interrupt_chance(1, TURNS_PER_INTERRUPT);
        start_new_game(dungeon_number);
        game.score_disabled = true;  // as for any game started from a given seed
        if (kind == game_kind::hardy_deep) {
            game.depth = start_depth;
            build_level();
        }
        if (kind != game_kind::plain) {
            stock_pack(kind);
            give_magic_to_use();
        }
        std::mt19937 assailants(static_cast<std::mt19937::result_type>(dungeon_number));
        setenv("GROLT_DUMP_DIR", RECORDS, 1);
        int records_before = sound_records(RECORDS);
        if (kind == game_kind::hardy_beset) give_thieves_something();
        if (!replaying) {
            terminal.type(keys);
            keys_heard = 0;
            std::filesystem::remove(recording_path);
            EXPECT_TRUE(record_to_file(recording_path.c_str(), header_of_game(false))) << std::strerror(errno);
            recorder_listener = current_input_listener();
            listen_to_input(count_keys_and_record);
        }
        try {
            for (int turn = 0; turn < TURNS_PER_GAME; ++turn) {
                if (kind != game_kind::plain) keep_alive();
                if (!replaying && kind == game_kind::plain && interrupt_chance(generator) == 1) std::raise(SIGINT);
                if (kind == game_kind::hardy_beset && turn % TURNS_BETWEEN_ASSAILANTS == 0) send_assailant(assailants);
                use_tally::snapshot before = use_tally::take();
                run_command();
                // What a thief takes would pass for a potion drunk or a scroll read.
                if (!replaying && kind != game_kind::hardy_beset) uses.note(before);
                if (HasFatalFailure()) return false;
                EXPECT_TRUE(state_is_sound()) << "dungeon " << dungeon_number << " turn " << turn;
                if (turn % SAVE_EVERY == SAVE_EVERY - 1) {
                    EXPECT_TRUE(save_and_restore_in_memory()) << "dungeon " << dungeon_number << " turn " << turn;
                    if (!replaying) {
                        EXPECT_TRUE(recording_is_sound(recording_path, keys_heard)) << "dungeon " << dungeon_number;
                    }
                }
                if (HasFailure()) return false;
            }
        } catch (const keys_exhausted&) {
        } catch (const playback_stop& stop) {
            EXPECT_FALSE(stop.damaged) << "dungeon " << dungeon_number << ": " << stop.reason;
        } catch (const process_ending& ending) {
            bool saved = !replaying && ending.status == 0 && std::filesystem::exists(save_file_path);
            // A death (its stone still on the screen) or a quit (its farewell)
            // leaves one whole record; any other way out, and any playback,
            // leaves none.
            bool recorded = !replaying && (terminal.row(10).find("REST") != std::string::npos ||
                                           terminal.row(screen_lines() - 2).rfind("You quit with", 0) == 0);
            int records_after = sound_records(RECORDS);
            EXPECT_GE(records_before, 0) << "dungeon " << dungeon_number << ": a record is not whole";
            EXPECT_EQ(records_after, records_before + (recorded ? 1 : 0)) << "dungeon " << dungeon_number;
            // The game as it ended, before a restore replaces it.
            ended_screen = terminal.screen();
            ended_state = state_image();
            if (saved) {
                EXPECT_TRUE(the_save_restores()) << "dungeon " << dungeon_number;
            }
            outcome_ended = true;
            return false;
        }
        return true;
    }

    // The recorder's own listener, with a count of the keys beside it.
    static void count_keys_and_record(input_point point, int value) {
        if (point == input_point::key) ++keys_heard;
        if (recorder_listener != nullptr) recorder_listener(point, value);
    }

    // Plays a game and then its recording, in a fresh state, and checks
    // that the playback ends on the same screen and the same state.
    bool play_and_replay(int32_t dungeon_number, game_kind kind, int start_depth, const std::string& keys,
                         std::mt19937& generator) {
        outcome_ended = false;
        bool lasted = play_one_game(dungeon_number, kind, start_depth, keys, generator);
        listen_to_input(nullptr);
        stop_recording();
        if (HasFailure()) return lasted;
        game_outcome live = outcome_ended ? game_outcome{ended_screen, ended_state, true}
                                          : game_outcome{terminal.screen(), state_image(), false};
        TearDown();
        SetUp();
        std::ifstream in(recording_path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        recording_reader reader;
        reader.add_bytes(bytes.str().data(), bytes.str().size());
        recording_header header;
        EXPECT_EQ(reader.read_header(header), read_result::done) << reader.reason();
        // As a playback of the game's own takes it: the live game may have
        // named another save file since.
        copy_text(save_file_path, header.save_path.c_str(), SAVE_PATH_SIZE);
        begin_playback(reader, header, playback_hooks{});
        outcome_ended = false;
        std::mt19937 unused(0);
        play_one_game(dungeon_number, kind, start_depth, "", unused, true);
        if (outcome_ended) {
            try {
                check_nothing_left_to_play();
            } catch (const playback_stop& stop) {
                ADD_FAILURE() << "dungeon " << dungeon_number << ": " << stop.reason;
            }
        }
        game_outcome replayed{terminal.screen(), state_image(), outcome_ended};
        end_playback();
        EXPECT_EQ(replayed.ended, live.ended) << "dungeon " << dungeon_number;
        EXPECT_EQ(replayed.screen, live.screen) << "dungeon " << dungeon_number;
        EXPECT_TRUE(replayed.state == live.state) << "dungeon " << dungeon_number << ": the played-back state differs";
        std::filesystem::remove(recording_path);
        return lasted;
    }

    // A game the random player saved comes back sound, and its file goes.
    ::testing::AssertionResult the_save_restores() {
        reset_game_state();
        if (!restore_game(save_file_path)) return ::testing::AssertionFailure() << "a save was refused";
        if (std::filesystem::exists(save_file_path)) return ::testing::AssertionFailure() << "the save was kept";
        return state_is_sound();
    }

    use_tally uses;
    std::string recording_path;
    bool outcome_ended = false;
    std::string ended_screen;
    std::vector<uint8_t> ended_state;
};

// The random player may save under any name it types: its files go to a
// folder of their own.
class soak_folder {
public:
    soak_folder() : path_(std::filesystem::temp_directory_path() / ("grolt-soak-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(path_);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~soak_folder() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const char* name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

TEST_P(soak_test, random_players_never_break_the_game) {
    const int batch = GetParam();
    const soak_folder folder;
    std::filesystem::path options_file =
        std::filesystem::temp_directory_path() / ("grolt-soak-" + std::to_string(getpid()) + "-" + std::to_string(batch) + ".cfg");
    copy_text(options_file_path, options_file.c_str(), OPTIONS_PATH_SIZE);
    std::mt19937 generator(static_cast<std::mt19937::result_type>(20240 + batch));
    const std::vector<std::string> choices = key_choices();
    const std::vector<std::string> hosted_choices = hosted_key_choices();
    std::uniform_int_distribution<int> deep_start(2, DEEPEST_START);
    auto started = std::chrono::steady_clock::now();
    int hardy_games = 0;
    int hardy_games_lasting = 0;
    bool every_game_played = true;
    for (int i = 0; i < GAMES_PER_BATCH; ++i) {
        if (std::chrono::steady_clock::now() - started > BATCH_TIME_LIMIT) {
            std::printf("batch %d: time limit reached after %d games\n", batch, i);
            every_game_played = false;
            break;
        }
        if (i > 0) {
            TearDown();
            SetUp();
        }
        std::snprintf(save_file_path, sizeof save_file_path, "%s", folder.file("grolt52.sav").c_str());
        game_kind kind = kind_of_game(i);
        int start_depth = deep_start(generator);
        int key_count = kind == game_kind::plain ? KEYS_PER_GAME : KEYS_PER_HARDY_GAME;
        recording_path = folder.file("game.rec");
        const bool hosted = hosted_game(i);
        if (hosted) {
            setenv("GROLT_HOSTED", folder.path().c_str(), 1);
            ASSERT_EQ(settle_hosted_mode(), nullptr);
        }
        bool lasted = play_and_replay(batch * GAMES_PER_BATCH + i + 1, kind, start_depth,
                                      random_keys(generator, hosted ? hosted_choices : choices, key_count), generator);
        set_hosted_mode(false);
        unsetenv("GROLT_HOSTED");
        EXPECT_FALSE(std::filesystem::exists(ELSEWHERE)) << "a hosted game made a file out of its folder";
        EXPECT_FALSE(std::filesystem::exists(folder.path().parent_path() / "grolt-soak-up.sav"))
            << "a hosted game made a file out of its folder";
        if (HasFailure()) return;
        if (kind != game_kind::plain) {
            ++hardy_games;
            if (lasted) ++hardy_games_lasting;
        }
    }
    std::filesystem::remove(options_file);
    // The kept-alive games are the long ones; if most of them end early the
    // soak no longer plays what it means to.
    EXPECT_GE(2 * hardy_games_lasting, hardy_games) << hardy_games_lasting << " of " << hardy_games << " lasted";
    // A batch cut short by its time limit may not have met every kind.
    if (every_game_played) {
        for (int k = 0; k < POTION_KIND_COUNT; ++k)
            EXPECT_TRUE(uses.drunk[static_cast<std::size_t>(k)]) << "no potion of " << potion_kind_defaults[k].name << " drunk";
        for (int k = 0; k < SCROLL_KIND_COUNT; ++k)
            EXPECT_TRUE(uses.read[static_cast<std::size_t>(k)]) << "no scroll of " << scroll_kind_defaults[k].name << " read";
    }
}

INSTANTIATE_TEST_SUITE_P(batches, soak_test, ::testing::Range(0, BATCHES));

}  // namespace
