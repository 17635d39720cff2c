/*
 * Digs the corridors that join the nine grid rooms and then numbers them. make_passages first
 * grows a tree that reaches every room and adds a few extra joins for loops; each join digs one
 * corridor through join_rooms, which puts a door or a corridor square at both ends.
 * number_passages then floods outward from the doors recorded in the rooms, so the rooms must be
 * placed and all corridors dug before it runs.
 */
#include "dungeon/passages.h"

#include <cstdlib>

#include "core/game_state.h"
#include "core/random.h"
#include "display/message_line.h"
#include "dungeon/level_map.h"

namespace {

// Which rooms of the 3 by 3 grid are orthogonal neighbours.
constexpr bool adjacent[MAX_ROOMS][MAX_ROOMS] = {
    {0, 1, 0, 1, 0, 0, 0, 0, 0}, {1, 0, 1, 0, 1, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 1, 0, 0, 0},
    {1, 0, 0, 0, 1, 0, 1, 0, 0}, {0, 1, 0, 1, 0, 1, 0, 1, 0}, {0, 0, 1, 0, 1, 0, 0, 0, 1},
    {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 1, 0, 1, 0, 1}, {0, 0, 0, 0, 0, 1, 0, 1, 0},
};

// `joined` is kept symmetric by connect; `in_graph` marks the rooms the growing tree has reached.
struct room_graph {
    bool joined[MAX_ROOMS][MAX_ROOMS] = {};
    bool in_graph[MAX_ROOMS] = {};
};

// Scratch of one numbering pass: the passage being flooded and whether the
// next square reached opens a new one.
struct numbering_pass {
    int passage = 0;
    bool new_passage = false;
};
numbering_pass numbering;

bool missing(const room& r) { return r.flags & RM_ABSENT; }

void make_corridor(map_pos spot) {
    map_char(spot) = '#';
    map_flag(spot) |= PLACE_CORRIDOR;
}

void add_exit(room& r, map_pos spot) {
    // A passage can meet more doors than its record holds; the rest are
    // left out rather than written past the list.
    if (r.exit_count >= MAX_EXITS) return;
    r.exits[r.exit_count++] = spot;
}

void connect(room_graph& graph, int a, int b) {
    join_rooms(a, b);
    graph.joined[a][b] = true;
    graph.joined[b][a] = true;
}

// Each candidate replaces the choice with chance 1/j, so all are equally likely.
int pick_neighbour(int from, bool (*wanted)(const room_graph&, int, int), const room_graph& graph,
                   int& chosen) {
    int candidates = 0;
    for (int i = 0; i < MAX_ROOMS; ++i)
        if (adjacent[from][i] && wanted(graph, from, i)) {
            // With three candidates the first is taken for certain, then survives with chances 1/2
            // and 2/3, which makes 1/3. When there is no candidate, `chosen` keeps its old value,
            // so callers test the returned count.
            ++candidates;
            if (rnd(candidates) == 0) chosen = i;
        }
    return candidates;
}

bool outside_tree(const room_graph& graph, int, int i) { return !graph.in_graph[i]; }
bool not_joined(const room_graph& graph, int from, int i) { return !graph.joined[from][i]; }

void grow_spanning_tree(room_graph& graph) {
    int r1 = rnd(MAX_ROOMS);
    graph.in_graph[r1] = true;
    // Eight joins bring in the eight other rooms, those marked RM_ABSENT included. r1 stays the
    // same while it has neighbours outside the tree; once it has none, another room already in the
    // tree takes over. The grid is connected, so some tree room can always grow until all nine are
    // in.
    for (int count = 1; count < MAX_ROOMS;) {
        int r2 = 0;
        if (pick_neighbour(r1, outside_tree, graph, r2) == 0) {
            do {
                r1 = rnd(MAX_ROOMS);
            } while (!graph.in_graph[r1]);
            continue;
        }
        graph.in_graph[r2] = true;
        connect(graph, r1, r2);
        ++count;
    }
}

void add_extra_joins(room_graph& graph) {
    // Makes 0 to 4 tries. A try on a room already joined to all its neighbours adds nothing.
    for (int tries = rnd(5); tries > 0; --tries) {
        int r1 = rnd(MAX_ROOMS);
        int r2 = 0;
        if (pick_neighbour(r1, not_joined, graph, r2) > 0) connect(graph, r1, r2);
    }
}

}  // namespace

void make_passages() {
    room_graph graph;
    grow_spanning_tree(graph);
    add_extra_joins(graph);
    number_passages();
}

// Digs from the lower-numbered room to the higher, so the corridor always runs right or down. It
// leaves straight, shifts sideways once to line up with the far end, and goes on straight. The two
// rooms must be grid neighbours.
void join_rooms(int a, int b) {
    int low = a < b ? a : b;
    int high = a < b ? b : a;
    room& from = game.room_table[low];
    room& to = game.room_table[high];
    map_pos start = from.location;
    map_pos end = to.location;
    map_pos step, turn_step;
    int length, turn_length;

    if (low + 1 == high) {
        step = map_pos{1, 0};
        // A missing room keeps its location as the end point, since that single square is all
        // there is of it. A real room gets a random wall square that is not a corner.
        if (!missing(from)) {
            start.x = static_cast<int8_t>(start.x + from.size.x - 1);
            start.y = static_cast<int8_t>(start.y + rnd(from.size.y - 2) + 1);
        }
        if (!missing(to)) end.y = static_cast<int8_t>(end.y + rnd(to.size.y - 2) + 1);
        // A right wall at x = 7 and a far door at x = 30 leave 22 squares to dig, 8 to 29.
        length = std::abs(start.x - end.x) - 1;
        turn_step = map_pos{0, static_cast<int8_t>(start.y < end.y ? 1 : -1)};
        turn_length = std::abs(start.y - end.y);
    } else {
        step = map_pos{0, 1};
        if (!missing(from)) {
            start.x = static_cast<int8_t>(start.x + rnd(from.size.x - 2) + 1);
            start.y = static_cast<int8_t>(start.y + from.size.y - 1);
        }
        if (!missing(to)) end.x = static_cast<int8_t>(end.x + rnd(to.size.x - 2) + 1);
        length = std::abs(start.y - end.y) - 1;
        turn_step = map_pos{static_cast<int8_t>(start.x < end.x ? 1 : -1), 0};
        turn_length = std::abs(start.x - end.x);
    }
    // For a length of 22 this is 1 to 21. The loop counts k down from 22, so the first square out
    // of the door never holds the bend.
    int turn_at = rnd(length - 1) + 1;

    if (missing(from))
        make_corridor(start);
    else
        place_door(from, start);
    if (missing(to))
        make_corridor(end);
    else
        place_door(to, end);

    map_pos current = start;
    for (int k = length; k >= 1; --k) {
        current = offset(current, step);
        if (k == turn_at)
            for (int i = 0; i < turn_length; ++i) {
                make_corridor(current);
                current = offset(current, turn_step);
            }
        make_corridor(current);
    }
    // One more step must land exactly on the far end; otherwise the corridor did not meet its
    // door.
    current = offset(current, step);
    if (!(current == end)) show_message("warning, connectivity problem on this level");
}

void place_door(room& r, map_pos spot) {
    char door = '+';
    // At depth 1 no door is hidden. At depth 5 the first test passes 4 times in 10 and the second
    // once in 5, about 8 doors in 100. A hidden door looks like the wall around it, and its
    // cleared PLACE_KNOWN is what search_around and flood_passage recognise it by.
    if (rnd(10) + 1 < game.depth && rnd(5) == 0) {
        bool top_or_bottom = spot.y == r.location.y || spot.y == r.location.y + r.size.y - 1;
        door = top_or_bottom ? '-' : '|';
        map_flag(spot) &= static_cast<uint8_t>(~PLACE_KNOWN);
    }
    map_char(spot) = door;
    add_exit(r, spot);
}

// Passages are numbered from 1, as 0 in a square's low bits means not yet reached. Those bits must
// be clear beforehand. A door already reached by an earlier flood returns at once and uses up no
// number.
void number_passages() {
    numbering = numbering_pass{};
    for (room& passage : game.passage_table) passage.exit_count = 0;
    for (room& r : game.room_table)
        for (int i = 0; i < r.exit_count; ++i) {
            numbering.new_passage = true;
            flood_passage(r.exits[i]);
        }
}

void flood_passage(map_pos spot) {
    if (!on_map(spot)) return;
    uint8_t& flags = map_flag(spot);
    if (flags & PLACE_PASSAGE_NO) return;
    if (numbering.new_passage) {
        ++numbering.passage;
        numbering.new_passage = false;
    }
    char ch = map_char(spot);
    // The test for '.' keeps a hidden trap on room floor from being taken for a hidden door.
    bool hidden_door = !(flags & PLACE_KNOWN) && ch != '.';
    if (ch == '+' || hidden_door)
        add_exit(game.passage_table[numbering.passage], spot);
    else if (!(flags & PLACE_CORRIDOR))
        return;
    // Written before the calls below, as the number is what stops the flood from coming back to
    // this square. Floor and ordinary wall returned above, so the flood does not spread through a
    // room.
    flags |= static_cast<uint8_t>(numbering.passage);
    flood_passage(offset(spot, 0, 1));
    flood_passage(offset(spot, 0, -1));
    flood_passage(offset(spot, 1, 0));
    flood_passage(offset(spot, -1, 0));
}
