/*
 * Turns items into the words the player sees, lets the player name unknown kinds and lists the
 * kinds discovered. item_name picks a routine by class, then adds where the item is worn or held
 * and settles the first letter's case. The result lives in one shared buffer that the naming
 * prompts also write to, so a caller must use or copy it before the next name or prompt. Lists go
 * through add_line a line at a time, and end_line must close each one to show what is pending and
 * reset the counters.
 */
#include "items/item_names.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/game_state.h"
#include "core/item_tables.h"
#include "core/random.h"
#include "core/text.h"
#include "display/key_input.h"
#include "display/message_line.h"
#include "display/prompts.h"
#include "display/screen.h"
#include "items/pack.h"

namespace {

// Room for the longest name even with a guess restored at full field width.
constexpr int NAME_BUFFER_SIZE = 256;

// The name buffer doubles as the edit buffer of the naming prompts.
char name_buffer[NAME_BUFFER_SIZE] = {};
// Where the next append lands. The prompts write to the buffer without updating it, so a new name
// has to begin with start_name.
int name_length = 0;

void start_name(const char* format, ...) __attribute__((format(printf, 1, 2)));
void append_name(const char* format, ...) __attribute__((format(printf, 1, 2)));

void append_name_args(const char* format, va_list args) {
    append_formatted(name_buffer, NAME_BUFFER_SIZE, name_length, format, args);
}

// The buffer is emptied before the arguments are formatted, so none of them may point into it.
void start_name(const char* format, ...) {
    name_length = 0;
    name_buffer[0] = '\0';
    va_list args;
    va_start(args, format);
    append_name_args(format, args);
    va_end(args);
}

void append_name(const char* format, ...) {
    va_list args;
    va_start(args, format);
    append_name_args(format, args);
    va_end(args);
}

// A restored game may lack a disguise it cannot match to a table entry.
const char* text_or_empty(const char* text) { return text != nullptr ? text : ""; }

bool has_guess(const char* guess) { return guess[0] != '\0'; }

// A known or guessed kind extends the opening count, as in "2 potions called x(red)". Without
// either the colour comes before the noun, so the name is started afresh: "A red potion" or "2 red
// potions".
void name_potion(const item_view& view) {
    const char* colour = text_or_empty(game.potion_colours[view.kind]);
    const char* guess = game.potion_guesses[view.kind];
    if (view.quantity == 1)
        start_name("A potion ");
    else
        start_name("%d potions ", view.quantity);
    if (game.potion_known[view.kind])
        append_name("of %s(%s)", game.potion_kinds[view.kind].name, colour);
    else if (has_guess(guess))
        append_name("called %s(%s)", guess, colour);
    else if (view.quantity == 1)
        start_name("A%s %s potion", article_suffix(colour), colour);
    else
        start_name("%d %s potions", view.quantity, colour);
}

// Falls from the true name to the player's guess and then to the made-up title, so an unknown
// scroll still has something to be told apart by.
void name_scroll(const item_view& view) {
    const char* guess = game.scroll_guesses[view.kind];
    if (view.quantity == 1)
        start_name("A scroll ");
    else
        start_name("%d scrolls ", view.quantity);
    if (game.scroll_known[view.kind])
        append_name("of %s", game.scroll_kinds[view.kind].name);
    else if (has_guess(guess))
        append_name("called %s", guess);
    else
        append_name("titled '%s'", game.scroll_titles[view.kind]);
}

// The plural of the fruit just adds an s to the player's own word: a fruit called "plum" gives "A
// plum" or "3 plums".
void name_food(const item_view& view) {
    if (view.kind == F_FRUIT) {
        if (view.quantity == 1)
            start_name("A%s %s", article_suffix(game.fruit_name), game.fruit_name);
        else
            start_name("%d %ss", view.quantity, game.fruit_name);
    } else if (view.quantity == 1) {
        start_name("Some food");
    } else {
        start_name("%d rations of food", view.quantity);
    }
}

// Bonuses appear once the item itself is marked known, as in "A +1,+1 mace". A quantity of 0 is
// worded like 1.
void name_weapon(const item_view& view) {
    const char* name = text_or_empty(weapon_kind_name(view.kind));
    if (view.quantity <= 1)
        start_name("A%s ", article_suffix(name));
    else
        start_name("%d ", view.quantity);
    if (view.flags & IT_KNOWN)
        append_name("%s %s", bonus_text(view.hit_bonus, view.damage_bonus, WEAPON), name);
    else
        append_name("%s", name);
    if (view.quantity > 1) append_name("s");
}

// The bonus is the kind's usual class less this item's, because lower protects better: a usual 7
// and an actual 6 read "+1" and "[armor class 6]". Until the armour is known, its name alone is
// given, which hides a curse or a bonus.
void name_armour(const item_view& view) {
    const armour_info& row = armour_kinds[view.kind];
    if (!(view.flags & IT_KNOWN)) {
        start_name("%s", row.name);
        return;
    }
    start_name("%s %s [", bonus_text(row.armour_class - view.ac_or_charges, 0, ARMOUR), row.name);
    if (!game.terse) append_name("armor class ");
    append_name("%d]", view.ac_or_charges);
}

// Knowing the kind and knowing this stick are separate: the kind's flag reveals what it does,
// while charge_text adds the charges just when the stick itself carries IT_KNOWN.
void name_stick(entity* stick) {
    const item_view& view = stick->item;
    const char* type = text_or_empty(game.stick_types[view.kind]);
    const char* material = text_or_empty(game.stick_materials[view.kind]);
    const char* guess = game.stick_guesses[view.kind];
    if (game.stick_known[view.kind]) {
        start_name("A%s %s ", article_suffix(type), type);
        append_name("of %s%s(%s)", game.stick_kinds[view.kind].name, charge_text(stick), material);
    } else if (has_guess(guess)) {
        start_name("A%s %s ", article_suffix(type), type);
        append_name("called %s(%s)", guess, material);
    } else {
        start_name("A%s %s %s", article_suffix(material), material, type);
    }
}

// ring_bonus_text brings its own leading space, so an unknown bonus leaves no gap: "A +1 ring of"
// or "A ring of".
void name_ring(entity* ring) {
    const item_view& view = ring->item;
    const char* stone = text_or_empty(game.ring_stones[view.kind]);
    const char* guess = game.ring_guesses[view.kind];
    if (game.ring_known[view.kind])
        start_name("A%s ring of %s(%s)", ring_bonus_text(ring), game.ring_kinds[view.kind].name, stone);
    else if (has_guess(guess))
        start_name("A ring called %s(%s)", guess, stone);
    else
        start_name("A%s %s ring", article_suffix(stone), stone);
}

void name_bizarre(char item_class) {
    const char* shown = printable_form(static_cast<unsigned char>(item_class));
    if (game.wizard_mode) show_message("Picked up something funny %s", shown);
    start_name("Something bizarre %s", shown);
}

// Compares entity addresses, so a temporary item built for a list gets no suffix, even if it
// matches something in use.
void append_use_suffix(const entity* item) {
    if (item == game.worn_armour) append_name(" (being worn)");
    if (item == game.wielded_weapon) append_name(" (weapon in hand)");
    if (item == game.left_ring)
        append_name(" (on left hand)");
    else if (item == game.right_ring)
        append_name(" (on right hand)");
}

// Changes the first character alone; a name that begins with a digit stays as it is. The character
// is made unsigned because the ctype functions are undefined for negative values.
void apply_case_rule(bool lowercase_first) {
    unsigned char first = static_cast<unsigned char>(name_buffer[0]);
    if (lowercase_first && std::isupper(first))
        name_buffer[0] = static_cast<char>(std::tolower(first));
    else if (!lowercase_first && std::islower(first))
        name_buffer[0] = static_cast<char>(std::toupper(first));
}

// The guess slot and disguise of a kind the player can name.
struct naming_slot {
    char* guess;
    const char* disguise;
    bool known;
};

// Checks the kind's range before using it as an index. On false the slot is left unset and must
// not be read. On true its guess points into the game's own array, so writing there names the
// kind.
bool find_naming_slot(const item_view& view, naming_slot& slot) {
    int kind = view.kind;
    if (kind < 0 || kind >= kind_count(view.item_class)) return false;
    switch (view.item_class) {
        case POTION:
            slot = {game.potion_guesses[kind], game.potion_colours[kind], game.potion_known[kind]};
            return true;
        case SCROLL:
            slot = {game.scroll_guesses[kind], game.scroll_titles[kind], game.scroll_known[kind]};
            return true;
        case RING:
            slot = {game.ring_guesses[kind], game.ring_stones[kind], game.ring_known[kind]};
            return true;
        case STICK:
            slot = {game.stick_guesses[kind], game.stick_materials[kind], game.stick_known[kind]};
            return true;
        default:
            return false;
    }
}

void show_name_prompt() { show_message(game.terse ? "call it: " : "what do you want to call it? "); }

// The list display.
int lines_shown = 0;
// Remembers that part of the list has already gone by on a full page, so that end_line does not
// treat the remainder as a one-line list.
bool page_turned = false;
char last_line[NAME_BUFFER_SIZE] = {};

void format_line(char* target, const char* format, const char* argument) {
    std::snprintf(target, NAME_BUFFER_SIZE, format, argument);
}

// Puts the prompt on the bottom row, which add_line leaves free, and waits for a space. Afterwards
// the overlay is emptied and the main window marked for redrawing, since the list covered it;
// counting then restarts at the top row.
void show_list_page() {
    put_text(screen_lines() - 1, 0, "--Press space to continue--", window_id::overlay);
    refresh_window(window_id::overlay);
    wait_for_key(window_id::overlay, ' ');
    clear_on_next_refresh();
    clear_window(window_id::overlay);
    touch_window(window_id::main);
    page_turned = true;
    lines_shown = 0;
}

}  // namespace

const char* item_name(entity* item, bool lowercase_first) {
    const item_view& view = item->item;
    // The naming routines index their tables by kind without a check of their own, so a bad kind
    // has to be caught here.
    if (!kind_is_valid(item)) {
        name_bizarre(view.item_class);
    } else {
        switch (view.item_class) {
            case POTION: name_potion(view); break;
            case SCROLL: name_scroll(view); break;
            case FOOD: name_food(view); break;
            case WEAPON: name_weapon(view); break;
            case ARMOUR: name_armour(view); break;
            case AMULET: start_name("The Amulet of Durade"); break;
            case STICK: name_stick(item); break;
            case RING: name_ring(item); break;
            case GOLD: start_name("%d pieces of gold", view.ac_or_charges); break;
            default: name_bizarre(view.item_class); break;
        }
    }
    // The suffix is appended after the class routine, because that routine may restart the buffer
    // and would wipe out anything added earlier.
    append_use_suffix(item);
    apply_case_rule(lowercase_first);
    return name_buffer;
}

namespace {

// Indexes without a range test, so the caller must have validated the kind. Classes with no hidden
// identity give null.
bool* kind_known_flag(char item_class, int kind) {
    switch (item_class) {
        case POTION: return &game.potion_known[kind];
        case SCROLL: return &game.scroll_known[kind];
        case RING: return &game.ring_known[kind];
        case STICK: return &game.stick_known[kind];
        default: return nullptr;
    }
}

}  // namespace

// Names the item as if it were identified by setting the item's flag and its kind's flag for the
// one call, then putting both back. The kind's flag is shared by the whole game, so leaving it set
// would identify every such item. The text stays valid because it is already in the buffer.
const char* true_item_name(entity* item) {
    if (!kind_is_valid(item)) return item_name(item, false);
    uint16_t flags = item->item.flags;
    bool* known = kind_known_flag(item->item.item_class, item->item.kind);
    bool was_known = known != nullptr && *known;
    item->item.flags |= IT_KNOWN;
    if (known != nullptr) *known = true;
    const char* name = item_name(item, false);
    item->item.flags = flags;
    if (known != nullptr) *known = was_known;
    return name;
}

// Gives "n" before a vowel, to follow an "A". The empty test matters: strchr also finds the
// terminator, so an empty text would otherwise count as a vowel.
const char* article_suffix(const char* text) {
    return text[0] != '\0' && std::strchr("aeiouAEIOU", text[0]) != nullptr ? "n" : "";
}

// A weapon shows both numbers, so 1 and 0 give "+1,+0"; other classes show the first alone, such
// as "-2". The buffer is static, so a second call in the same expression would overwrite the
// first.
const char* bonus_text(int first, int second, char item_class) {
    static char buffer[32];
    int length = std::snprintf(buffer, sizeof buffer, "%s%d", first < 0 ? "" : "+", first);
    if (item_class == WEAPON)
        std::snprintf(buffer + length, sizeof buffer - length, ",%s%d", second < 0 ? "" : "+", second);
    return buffer;
}

// Empty unless the ring is known and of a kind with a bonus. The text is copied into a buffer of
// its own, so a later bonus_text call does not disturb it.
const char* ring_bonus_text(entity* ring) {
    static char buffer[40];
    buffer[0] = '\0';
    if ((ring->item.flags & IT_KNOWN) && ring_has_bonus(ring->item.kind))
        std::snprintf(buffer, sizeof buffer, " %s", bonus_text(ring->item.ac_or_charges, 0, RING));
    return buffer;
}

// The leading space belongs to the text, so the caller can put it straight after the kind's name;
// an unknown stick yields an empty string.
const char* charge_text(entity* stick) {
    static char buffer[32];
    buffer[0] = '\0';
    if (stick->item.flags & IT_KNOWN)
        std::snprintf(buffer, sizeof buffer, game.terse ? " [%d]" : " [%d charges]", stick->item.ac_or_charges);
    return buffer;
}

void call_command() {
    entity* item = get_item("call", MAGIC_CLASSES);
    if (item == nullptr) return;
    naming_slot slot;
    if (!find_naming_slot(item->item, slot)) {
        show_message("you can't call that anything");
        return;
    }
    if (slot.known) {
        show_message("that has already been identified");
        return;
    }
    char current[NAME_BUFFER_SIZE];
    // Offers the earlier guess, or the disguise if there is none. It is held in a local copy
    // because name_buffer is shared with item_name.
    copy_text(current, has_guess(slot.guess) ? slot.guess : text_or_empty(slot.disguise), sizeof current);
    if (!game.terse) add_message("Was ");
    show_message("called \"%s\"", current);
    show_name_prompt();
    // Loaded last, just before get_text works on the buffer. Quitting returns before the copy
    // below, so the old guess survives.
    copy_text(name_buffer, current, sizeof name_buffer);
    if (get_text(name_buffer) == TEXT_QUIT) return;
    copy_text(slot.guess, name_buffer, NAME_SIZE);
}

// Meant for a kind that has just been used. Once it is known, the guess has no more purpose and is
// erased; otherwise the player is asked, provided that the askme option is on and no guess exists.
void offer_name(bool known, char* guess) {
    if (known) {
        guess[0] = '\0';
        return;
    }
    if (!game.askme || has_guess(guess)) return;
    show_name_prompt();
    // An empty answer leaves the kind unnamed.
    name_buffer[0] = '\0';
    if (get_text(name_buffer) == TEXT_QUIT) return;
    if (name_buffer[0] != '\0') copy_text(guess, name_buffer, NAME_SIZE);
}

// Repeats the question after an unknown key until a class, the star or escape is given. The
// add_message pieces join into one line that show_message completes; in terse mode it is just
// "what type? (* for all)".
void discoveries_command() {
    for (;;) {
        if (!game.terse) add_message("for ");
        add_message("what type");
        if (!game.terse) add_message(" of object do you want a list");
        show_message("? (* for all)");
        int key = read_char();
        switch (key) {
            case ESCAPE:
                show_message("");
                return;
            case POTION:
            case SCROLL:
            case RING:
            case STICK:
                list_discovered(static_cast<char>(key));
                end_line();
                return;
            case '*':
                // The classes one after the other, a blank line between two.
                for (char item_class : {POTION, SCROLL, RING, STICK}) {
                    // The separator goes before each class but the first, and add_line drops it if
                    // it would fall at the top of a page.
                    if (item_class != POTION) add_line("", nullptr);
                    list_discovered(item_class);
                }
                end_line();
                return;
            default:
                if (game.terse)
                    show_message("Not a type");
                else
                    show_message("Please type one of %c%c%c%c (ESCAPE to quit)", POTION, SCROLL, RING, STICK);
                break;
        }
    }
}

// Fills a blank view with the class and kind so that find_naming_slot can do the range check and
// lookup. A kind counts once it is identified or the player has named it.
bool kind_discovered(char item_class, int kind) {
    item_view view{};
    view.item_class = item_class;
    view.kind = static_cast<int8_t>(kind);
    naming_slot slot;
    return find_naming_slot(view, slot) && (slot.known || has_guess(slot.guess));
}

void list_discovered(char item_class) {
    int count = kind_count(item_class);
    // Sized for scrolls, so none of the four listed classes may have more kinds than scrolls do.
    int order[SCROLL_KIND_COUNT];
    for (int i = 0; i < count; ++i) order[i] = i;
    // Shuffles the kinds so that a line's place does not give away the kind's number. With three
    // kinds, place 2 swaps with one of 0 to 2, then place 1 with 0 or 1. Viewing a list therefore
    // uses up random numbers.
    for (int p = count - 1; p >= 0; --p) {
        int other = rnd(p + 1);
        int held = order[p];
        order[p] = order[other];
        order[other] = held;
    }
    bool any = false;
    for (int i = 0; i < count; ++i) {
        // The sample item is blank apart from class, kind and a quantity of 1, so its name is
        // singular and shows no charges or bonus.
        entity scratch{};
        scratch.item.item_class = item_class;
        scratch.item.kind = static_cast<int8_t>(order[i]);
        scratch.item.quantity = 1;
        if (!kind_discovered(item_class, order[i])) continue;
        add_line("%s", item_name(&scratch, false));
        any = true;
    }
    if (any) return;
    const char* class_word = item_class == POTION ? "potion"
                             : item_class == SCROLL ? "scroll"
                             : item_class == RING   ? "ring"
                                                    : "stick";
    char text[NAME_BUFFER_SIZE];
    std::snprintf(text, sizeof text, "%s about any %ss", game.terse ? "Nothing" : "Haven't discovered anything",
                  class_word);
    add_line("%s", text);
}

// In step mode each non-blank line goes straight to the message line; otherwise lines gather on
// the overlay until a page is full. A null format means no new line, just show the page gathered
// so far.
void add_line(const char* format, const char* argument) {
    if (lines_shown == 0) {
        clear_window(window_id::overlay);
        if (game.step) msg_column = 0;
    }
    if (game.step) {
        if (format != nullptr && format[0] != '\0') {
            char text[NAME_BUFFER_SIZE];
            format_line(text, format, argument);
            show_plain_message(text);
        }
        ++lines_shown;
        return;
    }
    // The bottom row is kept for the prompt. On a 24-line screen, rows 0 to 22 fill up, and the
    // 24th line first shows that page and then lands on row 0.
    if (lines_shown >= screen_lines() - 1 || format == nullptr) {
        show_list_page();
        if (format == nullptr) return;
    }
    if (lines_shown == 0 && format[0] == '\0') return;
    // Kept at full length, apart from the cut made for the screen, because end_line may repeat it
    // on the message line.
    format_line(last_line, format, argument);
    // A line wider than a narrow screen would wrap onto the next one.
    char shown[NAME_BUFFER_SIZE];
    copy_text(shown, last_line, static_cast<std::size_t>(screen_cols()) + 1);
    put_text(lines_shown, 0, shown, window_id::overlay);
    ++lines_shown;
}

void end_line() {
    if (!game.step) {
        // A list of a single line needs no page: it is shown on the message line, and the overlay
        // is never refreshed for it.
        if (lines_shown == 1 && !page_turned) {
            msg_column = 0;
            show_plain_message(last_line);
        } else {
            add_line(nullptr, nullptr);
        }
    }
    lines_shown = 0;
    // Cleared after the branches above, because showing the final page sets page_turned again, and
    // the next list must start without it.
    page_turned = false;
}

// Abandons any list in progress without showing it, whereas end_line would display what is
// pending.
void reset_list_display() {
    lines_shown = 0;
    page_turned = false;
    last_line[0] = '\0';
}
