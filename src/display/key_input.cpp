// The key reader. Terminals and curses report cursor, keypad and function
// keys in many ways: as curses key codes, as codes curses only knows by a
// terminfo name, or as raw escape sequences curses did not recognise. All of
// them become the game's command letters here.
#include "display/key_input.h"

#include <curses.h>

#include <iterator>

#include "core/process_exit.h"
#include "platform/input_points.h"
#include "platform/signals.h"

namespace {

// The quit dialogue that Ctrl-C and the null key open; start-up sets it.
void (*quit_dialogue)(int signal_number) = nullptr;

void open_quit_dialogue() {
    if (quit_dialogue != nullptr) quit_dialogue(0);
}

// What a keyboard that has stopped answering ends in; start-up sets it.
void (*keyboard_lost)(int signal_number) = nullptr;

[[noreturn]] void end_on_lost_keyboard() {
    if (keyboard_lost != nullptr) keyboard_lost(0);
    end_process(1);
}

// A terminal that fails this many reads in a row has gone away.
constexpr int FAILED_READ_LIMIT = 12;
// Codes above this are the curses library's own key codes.
constexpr int LAST_CHARACTER_CODE = 255;

struct key_translation {
    int key;
    int result;
};

// Cursor and page keys that come after an escape (Alt with the key on some
// terminals): the run letters.
constexpr key_translation after_escape[] = {
    {KEY_LEFT, 'H'}, {KEY_RIGHT, 'L'}, {KEY_UP, 'K'},   {KEY_DOWN, 'J'},
    {KEY_HOME, 'Y'}, {KEY_NPAGE, 'N'}, {KEY_END, 'B'}, {KEY_PPAGE, 'U'},
};
static_assert(std::size(after_escape) == 8);

// The last key of a sequence after escape and "[", "O" or "F".
constexpr key_translation after_bracket[] = {
    {'A', 'K'}, {1, 'K'},   {'B', 'J'}, {2, 'J'},   {'C', 'L'}, {'$', 'L'}, {3, 'L'},
    {'D', 'H'}, {'^', 'H'}, {4, 'H'},   {19, 'U'},  {20, 'N'},  {21, 'B'},  {'H', 'y'},
    {'w', 'y'}, {'x', 'k'}, {'y', 'u'}, {'t', 'h'}, {'G', '.'}, {'u', '.'}, {'v', 'l'},
    {'q', 'b'}, {'r', 'j'}, {'s', 'n'}, {KEY_BACKSPACE, 'Y'},
};
static_assert(std::size(after_bracket) == 25);

// Digits after the bracket: the letter that "~" (lower case) or "^" (upper
// case) then completes.
constexpr key_translation bracket_digits[] = {
    {'1', 'y'}, {'4', 'b'}, {'5', 'U'}, {'6', 'N'}, {'7', 'Y'},
};
static_assert(std::size(bracket_digits) == 5);

// Keys curses reports by a fixed code. Plain cursor and keypad keys step,
// shifted ones run.
//  - xterm-like terminals report Shift-Up and Shift-Down as the scroll keys
//    KEY_SR and KEY_SF, and the keypad centre as KEY_BEG.
//  - Shift-Tab (KEY_BTAB) arrives for the sequence escape "[" "Z", which
//    gives "Z" when curses leaves it raw.
//  - Backspace arrives as KEY_BACKSPACE when keypad translation is on; it is
//    handed on as the backspace character.
//  - KEY_F(61), KEY_F(62) and KEY_EOL (codes 325, 326 and 335) run too.
//  - The keypad's Enter key ends a line like Return.
constexpr key_translation keypad_keys[] = {
    {KEY_DOWN, 'j'},      {KEY_UP, 'k'},      {KEY_LEFT, 'h'},        {KEY_RIGHT, 'l'},
    {KEY_HOME, 'y'},      {KEY_PPAGE, 'u'},   {KEY_NPAGE, 'n'},       {KEY_LL, 'b'},
    {KEY_END, 'b'},       {KEY_F(61), 'J'},   {KEY_F(62), 'K'},       {KEY_EOL, 'B'},
    {KEY_SEND, 'B'},      {KEY_SHOME, 'Y'},   {KEY_SLEFT, 'H'},       {KEY_SNEXT, 'N'},
    {KEY_SPREVIOUS, 'U'}, {KEY_SRIGHT, 'L'},  {KEY_SR, 'K'},          {KEY_SF, 'J'},
    {KEY_A1, 'y'},        {KEY_A3, 'u'},      {KEY_B2, 'u'},          {KEY_BEG, 'u'},
    {KEY_C1, 'b'},        {KEY_C3, 'n'},      {KEY_BTAB, 'Z'},        {KEY_BACKSPACE, '\b'},
    {KEY_ENTER, '\n'},
};
static_assert(std::size(keypad_keys) == 29);

struct named_key_translation {
    const char* capability;
    int result;
};

// Keys that curses numbers only when the terminal describes them: the
// keypad's middle row and column, which step, and the Control (5), Alt (3)
// and Shift (2) forms of the cursor and page keys, which run. Alt-Up has no
// run letter.
constexpr named_key_translation named_keys[] = {
    {"ka2", 'k'},   {"kb1", 'h'},   {"kb3", 'l'},   {"kc2", 'j'},   {"kLFT5", 'H'}, {"kLFT3", 'H'},
    {"kRIT5", 'L'}, {"kRIT3", 'L'}, {"kUP5", 'K'},  {"kUP2", 'K'},  {"kDN5", 'J'},  {"kDN3", 'J'},
    {"kDN2", 'J'},  {"kHOM5", 'Y'}, {"kHOM3", 'Y'}, {"kNXT5", 'N'}, {"kNXT3", 'N'}, {"kEND5", 'B'},
    {"kEND3", 'B'}, {"kPRV5", 'U'}, {"kPRV3", 'U'},
};
static_assert(std::size(named_keys) == 21);

// The codes of named_keys on this terminal (0 when it lacks the key), looked
// up at the first read.
int named_key_codes[std::size(named_keys)] = {};
bool named_keys_looked_up = false;

// The keys of an escape sequence kept while the reader decides whether it
// knows the sequence. The first is always the escape that began it.
constexpr int HELD_LIMIT = 5;
int held_keys[HELD_LIMIT] = {};
int held_count = 0;

enum seq_state { SEQ_NORMAL, SEQ_ESCAPE, SEQ_BRACKET, SEQ_DIGIT };

struct sequence {
    seq_state state = SEQ_NORMAL;
    int pending_letter = 0;
    bool two_escapes = false;
    bool no_delay_on = false;
};

void look_up_named_keys() {
    if (named_keys_looked_up) return;
    for (std::size_t i = 0; i < std::size(named_keys); ++i)
        named_key_codes[i] = named_key_code(named_keys[i].capability);
    named_keys_looked_up = true;
}

template <std::size_t N>
const key_translation* find_key(const key_translation (&table)[N], int key) {
    for (const key_translation& row : table)
        if (row.key == key) return &row;
    return nullptr;
}

// The fixed tables first, then the codes of named keys; the key itself when
// no table knows it.
int translate_key(int key) {
    if (const key_translation* row = find_key(keypad_keys, key)) return row->result;
    for (std::size_t i = 0; i < std::size(named_keys); ++i)
        if (named_key_codes[i] != 0 && named_key_codes[i] == key) return named_keys[i].result;
    return key;
}

int upper_case(int key) { return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key; }
int lower_case(int key) { return key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key; }

// A sequence that would need a sixth held key counts as not known: the state
// goes back to normal, so the held escape comes out and this key and the held
// rest are dropped. The buffer is never overrun.
void hold(sequence& seq, int key) {
    if (held_count == HELD_LIMIT) {
        seq.state = SEQ_NORMAL;
        return;
    }
    held_keys[held_count++] = key;
}

// Gives up on the sequence: the held escape is what the reader returns.
void not_known(sequence& seq, int key) {
    seq.state = SEQ_NORMAL;
    hold(seq, key);
}

// Takes one key read into the sequence; true when `key` has become the
// result.
bool advance(sequence& seq, int& key, window_id w) {
    switch (seq.state) {
        case SEQ_DIGIT:
            if (key == '^' || key == '~') {
                key = key == '^' ? upper_case(seq.pending_letter) : lower_case(seq.pending_letter);
                return true;
            }
            if (seq.two_escapes) {
                key = upper_case(key);
                return true;
            }
            not_known(seq, key);
            return false;
        case SEQ_ESCAPE:
            if (key == ESCAPE) {
                seq.two_escapes = true;
                hold(seq, key);
                return false;
            }
            if (key == 'F' || key == 'O' || key == '[') {
                seq.state = SEQ_BRACKET;
                hold(seq, key);
                return false;
            }
            if (const key_translation* row = find_key(after_escape, key)) {
                key = row->result;
                return true;
            }
            seq.two_escapes = false;
            not_known(seq, key);
            return false;
        case SEQ_BRACKET:
            if (const key_translation* row = find_key(after_bracket, key)) {
                key = row->result;
            } else if (const key_translation* digit = find_key(bracket_digits, key)) {
                seq.pending_letter = digit->result;
                seq.state = SEQ_DIGIT;
                hold(seq, key);
                return false;
            }
            break;
        case SEQ_NORMAL:
            break;
    }
    if (key == ESCAPE) {
        // Whatever follows an escape is read without waiting, so that a lone
        // Escape key comes back at once.
        set_no_delay(true, w);
        seq.no_delay_on = true;
        seq.state = SEQ_ESCAPE;
        hold(seq, key);
        return false;
    }
    key = translate_key(key);
    return true;
}

// A key code no table knows (a function key, Insert, Delete, a modified
// cursor key the terminal describes oddly) does nothing: its low bits would
// be some unrelated command.
bool unmapped_key_code(int key) { return key > LAST_CHARACTER_CODE; }

void forget_sequence(sequence& seq, window_id w) {
    if (seq.no_delay_on) set_no_delay(false, w);
    seq = sequence{};
    held_count = 0;
}

// A playback hands over the keys its recording holds, already translated.
int supplied_key(window_id w) {
    act_on_pending_interrupt(interrupt_place::key_read);
    refresh_as_a_read_would(w);
    return static_cast<int>(supplied_input(input_point::key, static_cast<int>(w))) & 0x7f;
}

}  // namespace

int read_key(window_id w) {
    if (input_supplied()) return supplied_key(w);
    look_up_named_keys();
    sequence seq;
    int failed_reads = 0;
    int key = 0;
    for (;;) {
        if (seq.state == SEQ_NORMAL && held_count > 0) {
            key = held_keys[0];
            break;
        }
        // The signal handlers only record; the main flow acts here, between
        // keys rather than inside an escape sequence.
        if (seq.state == SEQ_NORMAL) {
            // An ending cut short by a hang-up reads no more keys.
            if (ending_cut_short()) return ESCAPE;
            act_on_pending_interrupt(interrupt_place::key_read);
            suspend_on_request(w);
            if (fit_screen_to_terminal(w)) note_input(input_point::pause, 0);
        }
        key = read_raw_key(w);
        if (key == READ_INTERRUPTED) continue;
        if (key == -1) {
            if (seq.no_delay_on) {
                // Nothing followed the escape: it was the Escape key alone.
                set_no_delay(false, w);
                seq.no_delay_on = false;
                seq.state = SEQ_NORMAL;
            } else if (++failed_reads == FAILED_READ_LIMIT) {
                // A game already over is never saved: its ending goes on
                // without the terminal and enters the result.
                if (cut_ending_short_for_lost_terminal()) return ESCAPE;
                end_on_lost_keyboard();
            }
            continue;
        }
        failed_reads = 0;
        if (!advance(seq, key, w)) continue;
        if (!unmapped_key_code(key)) break;
        forget_sequence(seq, w);
    }
    if (seq.no_delay_on) set_no_delay(false, w);
    held_count = 0;
    note_input(input_point::key, key & 0x7f);
    return key & 0x7f;
}

int read_char(window_id w) {
    int key = read_key(w);
    if (key == CTRL('C') || key == 0) {
        open_quit_dialogue();
        return ESCAPE;
    }
    return key;
}

void wait_for_key(window_id w, int key) {
    // An ending cut short by a hang-up or termination waits for nobody.
    while (!ending_cut_short()) {
        int got = read_key(w);
        if (got == CTRL('C') || got == 0)
            open_quit_dialogue();
        else if (got == key || (key == '\n' && got == '\r'))
            return;
    }
}

void on_quit_key(void (*dialogue)(int signal_number)) { quit_dialogue = dialogue; }

void on_lost_keyboard(void (*save)(int signal_number)) { keyboard_lost = save; }

void flush_typeahead() { discard_typeahead(); }

const char* printable_form(int key) { return key_name(key); }

void reset_key_reader() {
    held_count = 0;
    named_keys_looked_up = false;
}
