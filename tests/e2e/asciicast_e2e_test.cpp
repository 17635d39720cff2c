// A recording written out as an asciicast, and its screens printed with
// --screen: the cast shows in a real terminal emulator (libvterm) exactly
// the screens --screen prints, in the game's colours, and leaves the
// terminal as the game does; the cast never takes the place of a file
// unasked, nor of the recording; a key number beyond the recording is
// refused however large.
#include <gtest/gtest.h>

#include <curses.h>
#include <vterm.h>

#include <algorithm>
#include <regex>

#include "e2e/recording_files.h"

namespace {

// Walks, the inventory's screen, the help's question and list, a run, a
// search, a repaint and a question left open.
const std::string KEYS = "lljji hhkk?* jjjHJs\x12/";

// The text of the JSON string that starts at `at` (its opening quote), as
// UTF-8.
std::string json_text(const std::string& line, std::size_t at) {
    std::string text;
    for (std::size_t i = at + 1; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] != '\\') {
            text += line[i];
            continue;
        }
        char escape = line[++i];
        switch (escape) {
            case 'n': text += '\n'; break;
            case 'r': text += '\r'; break;
            case 't': text += '\t'; break;
            case 'b': text += '\b'; break;
            case 'u': {
                unsigned code = static_cast<unsigned>(std::stoul(line.substr(i + 1, 4), nullptr, 16));
                i += 4;
                if (code < 0x80) {
                    text += static_cast<char>(code);
                } else {
                    text += static_cast<char>(0xc0 | (code >> 6));
                    text += static_cast<char>(0x80 | (code & 0x3f));
                }
                break;
            }
            default: text += escape;
        }
    }
    return text;
}

// What each line after the header sends to the terminal.
std::vector<std::string> cast_output(const std::filesystem::path& cast) {
    std::vector<std::string> events;
    std::stringstream lines(file_text(cast));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::size_t kind = line.find(", \"o\", \"");
        EXPECT_NE(kind, std::string::npos) << line;
        if (kind != std::string::npos) events.push_back(json_text(line, kind + 7));
    }
    return events;
}

// A terminal emulator of 24 lines by 80 columns, with an alternate screen
// or with one screen only (where the game's last screen stays after the
// cast has left it).
class emulated_terminal {
public:
    explicit emulated_terminal(bool alternate_screen = true) : vt_(vterm_new(24, 80)), screen_(vterm_obtain_screen(vt_)) {
        vterm_set_utf8(vt_, 1);
        callbacks_.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
            if (prop == VTERM_PROP_ALTSCREEN) static_cast<emulated_terminal*>(user)->alternate_ = value->boolean != 0;
            return 1;
        };
        vterm_screen_set_callbacks(screen_, &callbacks_, this);
        vterm_screen_enable_altscreen(screen_, alternate_screen ? 1 : 0);
        vterm_screen_reset(screen_, 1);
    }
    ~emulated_terminal() { vterm_free(vt_); }
    emulated_terminal(const emulated_terminal&) = delete;
    emulated_terminal& operator=(const emulated_terminal&) = delete;

    void show(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

    VTermScreenCell cell(int row, int col) const {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
        return cell;
    }
    // A line as --screen prints it: without trailing blanks.
    std::string line(int row) const {
        std::string text;
        for (int col = 0; col < 80; ++col) {
            uint32_t ch = cell(row, col).chars[0];
            text += ch >= ' ' && ch <= '~' ? static_cast<char>(ch) : ' ';
        }
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }
    std::string lines() const {
        std::string text;
        for (int row = 0; row < 24; ++row) text += line(row) + "\n";
        return text;
    }
    bool on_alternate_screen() const { return alternate_; }
    // What the terminal sends for a key, in the modes it is in.
    std::string sent_for(VTermKey key) {
        vterm_keyboard_key(vt_, key, VTERM_MOD_NONE);
        char buffer[32];
        return std::string(buffer, vterm_output_read(vt_, buffer, sizeof buffer));
    }

private:
    VTerm* vt_;
    VTermScreen* screen_;
    VTermScreenCallbacks callbacks_{};
    bool alternate_ = false;
};

// The screen the cast leaves in the emulator as the game last drew it (the
// last output on the alternate screen), and the emulator after it all.
struct rendered_cast {
    std::string game_screen;
    std::vector<std::string> output;
};

rendered_cast render(const std::filesystem::path& cast, emulated_terminal& terminal) {
    rendered_cast rendered;
    rendered.output = cast_output(cast);
    for (const std::string& bytes : rendered.output) {
        terminal.show(bytes);
        if (terminal.on_alternate_screen()) rendered.game_screen = terminal.lines();
    }
    return rendered;
}

// Whether a cell is drawn in curses colour `index`, or in the terminal's own.
bool in_colour(const VTermScreenCell& cell, int index) {
    return VTERM_COLOR_IS_INDEXED(&cell.fg) && cell.fg.indexed.idx == index;
}
bool in_own_colour(const VTermScreenCell& cell) { return VTERM_COLOR_IS_DEFAULT_FG(&cell.fg); }

class asciicast_e2e : public ::testing::Test {
protected:
    // The cast of the first `keys` keys of KEYS, made with `settings` in the
    // environment.
    std::filesystem::path cast_of_keys(std::size_t keys, const std::vector<std::string>& settings = {}) {
        const std::filesystem::path part = folder.path() / ("part-" + std::to_string(keys) + ".rec");
        write_file(part, recording_of(KEYS.substr(0, keys), folder.path()));
        const std::filesystem::path cast = folder.path() / ("part-" + std::to_string(keys) + ".cast");
        std::filesystem::remove(cast);
        game_run run = run_game(folder.path(), {"--replay", part.string(), "--asciicast", cast.string()}, settings);
        EXPECT_EQ(run.status, 0) << run.err;
        return cast;
    }
    std::string screen_after(std::size_t keys) {
        game_run run = run_game(folder.path(), {"--replay", whole.string(), "--screen", std::to_string(keys)});
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out;
    }
    void SetUp() override { write_file(whole, recording_of(KEYS, folder.path())); }

    scratch_folder folder;
    const std::filesystem::path whole = folder.path() / "whole.rec";
};

TEST_F(asciicast_e2e, a_terminal_emulator_shows_the_screens_that_screen_prints) {
    // Any repeat-character sequence ("ESC [ n b"), which many players drop.
    const std::regex repeat("\x1b\\[[0-9]*b");
    for (std::size_t keys : {std::size_t{0}, std::size_t{4}, std::size_t{5}, std::size_t{11}, std::size_t{13},
                             KEYS.size()}) {
        SCOPED_TRACE("after key " + std::to_string(keys));
        emulated_terminal terminal;
        rendered_cast rendered = render(cast_of_keys(keys), terminal);
        EXPECT_EQ(rendered.game_screen, screen_after(keys));
        for (const std::string& bytes : rendered.output) EXPECT_FALSE(std::regex_search(bytes, repeat)) << bytes;
    }
}

TEST_F(asciicast_e2e, the_cast_draws_the_map_in_the_games_colours) {
    emulated_terminal terminal(false);
    render(cast_of_keys(4), terminal);
    // The room of dungeon 42: its top wall on line 16 from column 8, a door
    // in it, the gold and the player inside.
    int walls = 0;
    int players = 0;
    for (int row = 1; row < 23; ++row)
        for (int col = 0; col < 80; ++col) {
            VTermScreenCell cell = terminal.cell(row, col);
            if (cell.chars[0] == '@') {
                ++players;
                EXPECT_TRUE(in_own_colour(cell) && cell.attrs.bold) << row << "," << col;
            }
            if (cell.chars[0] != '-' && cell.chars[0] != '|') continue;
            ++walls;
            EXPECT_TRUE(in_colour(cell, COLOR_BLUE)) << row << "," << col;
        }
    EXPECT_EQ(walls, 28) << "a room of ten by seven with two doors";
    EXPECT_EQ(players, 1);
    VTermScreenCell door = terminal.cell(16, 13);
    EXPECT_EQ(door.chars[0], '+');
    EXPECT_TRUE(in_colour(door, COLOR_YELLOW));
    VTermScreenCell gold = terminal.cell(18, 10);
    EXPECT_EQ(gold.chars[0], '*');
    EXPECT_TRUE(in_colour(gold, COLOR_YELLOW) && gold.attrs.bold);
    for (int col = 0; col < 80; ++col)
        EXPECT_TRUE(in_own_colour(terminal.cell(23, col))) << "the status line, column " << col;

    // Without colours, as the game is drawn then.
    for (const std::string& setting : {std::string("NO_COLOR=1"), std::string("GROLT_COLOR=0")}) {
        SCOPED_TRACE(setting);
        emulated_terminal plain(false);
        render(cast_of_keys(4, {setting}), plain);
        EXPECT_EQ(plain.line(16), terminal.line(16));
        for (int col = 8; col < 18; ++col) EXPECT_TRUE(in_own_colour(plain.cell(16, col))) << col;
    }
}

TEST_F(asciicast_e2e, the_cast_leaves_the_terminal_as_the_game_does) {
    emulated_terminal terminal;
    EXPECT_EQ(terminal.sent_for(VTERM_KEY_UP), "\x1b[A");
    EXPECT_EQ(terminal.sent_for(VTERM_KEY_KP_0), "0");
    render(cast_of_keys(KEYS.size()), terminal);
    EXPECT_FALSE(terminal.on_alternate_screen());
    EXPECT_EQ(terminal.sent_for(VTERM_KEY_UP), "\x1b[A") << "the cursor keys' mode is off";
    EXPECT_EQ(terminal.sent_for(VTERM_KEY_KP_0), "0") << "the keypad's mode is off";
}

struct target_row {
    const char* what;
    // Made before the cast is written: the target, or a link to the recording.
    bool target_exists;
    bool target_is_the_recording;
    bool forced;
    const char* said;
};

TEST_F(asciicast_e2e, a_cast_takes_the_place_of_no_file_unasked_nor_ever_of_its_recording) {
    const std::filesystem::path cast = folder.path() / "game.cast";
    const std::filesystem::path users = folder.path() / "game.cast.partial";
    const std::string recording = file_text(whole);
    const std::vector<target_row> rows = {
        {"a new file", false, false, false, nullptr},
        {"a new file, forced", false, false, true, nullptr},
        {"a file that is there", true, false, false, "game.cast exists (--force writes over it)"},
        {"a file that is there, forced", true, false, true, nullptr},
        {"the recording", true, true, false, "game.cast is the recording itself"},
        {"the recording, forced", true, true, true, "game.cast is the recording itself"},
    };
    for (const target_row& row : rows) {
        SCOPED_TRACE(row.what);
        std::filesystem::remove(cast);
        if (row.target_is_the_recording)
            std::filesystem::create_hard_link(whole, cast);
        else if (row.target_exists)
            write_file(cast, "the player's own file\n");
        write_file(users, "the player's own partial file\n");
        std::vector<std::string> args = {"--replay", whole.string(), "--asciicast", cast.string()};
        if (row.forced) args.push_back("--force");
        game_run run = run_game(folder.path(), args);
        if (row.said == nullptr) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(file_text(cast).rfind("{\"version\": 2, ", 0), 0u);
        } else {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, "grolt: " + whole.string() + ": " + (folder.path() / row.said).string() + "\n");
            if (!row.target_is_the_recording) {
                EXPECT_EQ(file_text(cast), "the player's own file\n");
            }
        }
        EXPECT_EQ(file_text(whole), recording);
        EXPECT_EQ(file_text(users), "the player's own partial file\n");
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) ++files;
        EXPECT_EQ(files, 3u) << "the recording, the cast and the player's file, no file of the cast's own";
    }

    // A cast that cannot be finished leaves the player's file alone too.
    std::filesystem::remove(cast);
    const std::filesystem::path damaged = folder.path() / "damaged.rec";
    write_file(damaged, recording + "GIF89a");
    game_run run = run_game(folder.path(), {"--replay", damaged.string(), "--asciicast", cast.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("a damaged line"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(cast));
    EXPECT_EQ(file_text(users), "the player's own partial file\n");
    std::filesystem::remove(damaged);

    // --force belongs to --asciicast.
    run = run_game(folder.path(), {"--replay", whole.string(), "--screen", "--force"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "grolt: usage: grolt --replay FILE [--follow] [--screen [N]] [--asciicast OUT [--force]]\n");
}

TEST_F(asciicast_e2e, a_key_number_beyond_the_recording_is_refused_however_large) {
    const std::string keys = std::to_string(KEYS.size());
    const std::string refusal = "grolt: " + whole.string() + ": the recording holds only " + keys + " keys\n";
    for (const std::string& number :
         {std::to_string(KEYS.size() + 1), std::string("999"), std::string("2147483647"), std::string("2147483648"),
          std::string("4294967296"), std::string("4294967297"), std::string("18446744073709551616"),
          std::string("18446744073709551617"), std::string("99999999999999999999999999")}) {
        SCOPED_TRACE(number);
        game_run run = run_game(folder.path(), {"--replay", whole.string(), "--screen", number});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, refusal);
    }
    // The last key's number is the last screen, and a number with zeros in
    // front is the same number.
    game_run last = run_game(folder.path(), {"--replay", whole.string(), "--screen"});
    EXPECT_EQ(screen_after(KEYS.size()), last.out);
    EXPECT_EQ(run_game(folder.path(), {"--replay", whole.string(), "--screen", "00" + keys}).out, last.out);
}

}  // namespace
