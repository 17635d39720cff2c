// Games recorded in a real terminal with GROLT_RECORD and played back by the
// built game: without a terminal (--screen), in a second terminal while the
// game goes on (--follow), and into an asciicast. Damaged recordings are
// refused with their reason and leave nothing written.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include "e2e/terminal_session.h"

namespace {

// Drives the built game in two ways and compares what they show: terminal_session plays it in a
// terminal, and run_game runs it through the shell with its output caught in files. Typically
// start_recorded_game leaves a running game and its folder, the test reads the settled screen or
// ends the game, recordings_in finds the file, and a playback must give the same screen once both
// have passed through trimmed. Other tests first rewrite a recording's text, with longer delays,
// cuts or damage, and check what the playback then shows, says and returns.
const std::map<std::string, std::string> SEEDED = {{"SEED", "77"}};
const std::vector<std::string> NAMED = {"-n", "Ede", "x"};
const std::string KEYS = "llljjj s hhh kk i ";

// A file that is missing or cannot be opened gives an empty string, the same as an empty file, so
// comparing two files proves little unless one is also checked for content.
std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A screen as lines without their trailing blanks, and no blank lines at
// the end.
std::string trimmed(const std::string& screen) {
    std::stringstream in(screen);
    std::string line;
    std::string out;
    while (std::getline(in, line)) {
        // For a line of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
        // line is erased. The loop below then takes off the surplus newlines: "ab  " followed by
        // two blank lines ends as "ab" and one newline.
        line.erase(line.find_last_not_of(' ') + 1);
        out += line + "\n";
    }
    while (out.size() >= 2 && out.compare(out.size() - 2, 2, "\n\n") == 0) out.pop_back();
    return out;
}

std::map<std::string, std::string> recording_into(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    std::map<std::string, std::string> env = SEEDED;
    env["GROLT_RECORD"] = folder.string();
    return env;
}

// A new game of the seed, recorded, with `keys` typed and worked through;
// the folder of its recordings.
std::filesystem::path start_recorded_game(terminal_session& session, const std::string& keys) {
    const std::filesystem::path folder = session.folder() / "recordings";
    session.start(NAMED, recording_into(folder));
    EXPECT_TRUE(session.wait_for_text("Level: 1", 10000)) << session.screen();
    session.type(keys);
    // The returned screen is not used; the call is there to wait until the game has dealt with the
    // keys. The game is still running on return, and ending it is left to the caller.
    session.settled_screen();
    return folder;
}

std::vector<std::filesystem::path> recordings_in(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
}

// What one run of run_game left behind. A status of -1 means that the shell did not exit in the
// normal way, so it matches neither of the codes 0 and 1 that the tests expect.
struct replay_run {
    int status = -1;
    std::string out;
    std::string err;
};

// The built game with these arguments, without a terminal.
replay_run run_game(const std::filesystem::path& folder, const std::vector<std::string>& args) {
    // env -i leaves the game only PATH and HOME, so no GROLT_RECORD or SEED from the test's own
    // environment can reach a playback. The single quotes hold only while no path or argument
    // contains one itself.
    std::string command = "cd '" + folder.string() + "' && env -i PATH=/usr/bin:/bin HOME='" + folder.string() +
                          "' '" + GROLT_BINARY + "'";
    for (const std::string& arg : args) command += " '" + arg + "'";
    command += " </dev/null >'" + (folder / "out").string() + "' 2>'" + (folder / "err").string() + "'";
    replay_run run;
    int status = std::system(command.c_str());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = file_text(folder / "out");
    run.err = file_text(folder / "err");
    return run;
}

std::string replayed_screen(const std::filesystem::path& folder, const std::filesystem::path& recording) {
    replay_run run = run_game(folder, {"--replay", recording.string(), "--screen"});
    EXPECT_EQ(run.status, 0) << run.err;
    return trimmed(run.out);
}

TEST(recording_e2e, a_recorded_game_plays_back_to_the_last_screen_seen) {
    terminal_session session;
    const std::filesystem::path folder = start_recorded_game(session, KEYS);
    std::string seen = trimmed(session.settled_screen());
    std::vector<std::filesystem::path> found = recordings_in(folder);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(found[0].filename().string().find("-Ede.rec"), std::string::npos) << found[0];
    // The game is still running at this point, so this holds only if the recording on disk already
    // has the keys typed so far. The second round below reads the same file after two more keys.
    EXPECT_EQ(replayed_screen(session.folder(), found[0]), seen);

    // The same game ended by a hang-up: its recording holds every key.
    session.type("hh");
    seen = trimmed(session.settled_screen());
    session.hang_up();
    EXPECT_EQ(replayed_screen(session.folder(), found[0]), seen);
    EXPECT_TRUE(std::filesystem::exists(session.folder() / "grolt52.sav")) << "the hang-up saved the game";
}

TEST(recording_e2e, a_pause_for_a_small_terminal_and_a_quit_question_are_played_back) {
    terminal_session session;
    const std::filesystem::path folder = start_recorded_game(session, "ll");
    session.resize(60, 20);
    ASSERT_TRUE(session.wait_for_text("Make it at least 80 columns")) << session.screen();
    session.resize(80, 24);
    // Both conditions are needed: the request for more room must be gone and the status line back,
    // or the next key could be sent while the game is still paused.
    ASSERT_TRUE(session.wait_for_screen([](const std::string& screen) {
        return screen.find("Make it at least") == std::string::npos && screen.find("Level: 1") != std::string::npos;
    })) << session.screen();
    session.press("C-c");
    ASSERT_TRUE(session.wait_for_text("uit?")) << session.screen();
    session.type("njj");
    std::string seen = trimmed(session.settled_screen());
    const std::filesystem::path recording = recordings_in(folder).at(0);
    const std::string text = file_text(recording);
    EXPECT_NE(text.find("\np "), std::string::npos) << text;
    EXPECT_NE(text.find("\ni "), std::string::npos) << text;
    EXPECT_EQ(replayed_screen(session.folder(), recording), seen);
}

TEST(recording_e2e, a_restored_game_has_a_recording_that_plays_back_alone) {
    terminal_session session;
    const std::filesystem::path folder = start_recorded_game(session, KEYS);
    session.type("S");
    ASSERT_TRUE(session.wait_for_text("ave file (")) << session.screen();
    session.type("y");
    ASSERT_EQ(session.wait_for_exit(), std::optional<int>(0));
    session.hang_up();
    ASSERT_EQ(recordings_in(folder).size(), 1u);
    // The first recording goes: the restored game's must not need it.
    std::filesystem::remove(recordings_in(folder)[0]);
    session.start({"-r"}, recording_into(folder));
    ASSERT_TRUE(session.wait_for_text("ile name: ")) << session.screen();
    session.type("jjll s");
    std::string seen = trimmed(session.settled_screen());
    std::vector<std::filesystem::path> found = recordings_in(folder);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(file_text(found[0]).find("\nrestored "), std::string::npos);
    EXPECT_EQ(replayed_screen(session.folder(), found[0]), seen);
    // The playback ran with this folder as its working directory and its home, so a save written
    // by it under this name would turn up here.
    EXPECT_FALSE(std::filesystem::exists(session.folder() / "grolt52.sav")) << "a playback wrote the save again";
}

TEST(recording_e2e, a_second_terminal_follows_the_game_as_it_is_played) {
    terminal_session player;
    const std::filesystem::path folder = player.folder() / "recordings";
    player.start(NAMED, recording_into(folder));
    ASSERT_TRUE(player.wait_for_text("Level: 1", 10000)) << player.screen();
    std::vector<std::filesystem::path> found;
    // The recording's file may appear a little after the first screen, so it is looked for up to
    // 100 times, 50 milliseconds apart, about 5 seconds in all. The ASSERT below catches the case
    // that none came.
    for (int i = 0; i < 100 && found.empty(); ++i) {
        found = recordings_in(folder);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(found.size(), 1u);
    terminal_session watcher;
    watcher.start({"--replay", found[0].string(), "--follow"});
    // The keys go one at a time, and the player's screen must settle first, since it is the target
    // that the watcher is then given time to reach. Typed all at once, they would test the last
    // screen alone.
    for (const char key : std::string("lljj s")) {
        player.type(std::string(1, key));
        std::string seen = trimmed(player.settled_screen());
        bool same = watcher.wait_for_screen([&](const std::string& screen) { return trimmed(screen) == seen; });
        EXPECT_TRUE(same) << "after " << key << ":\n" << watcher.screen() << "\nbut the game shows\n" << seen;
    }
    watcher.type("q");
    EXPECT_EQ(watcher.wait_for_exit(), std::optional<int>(0));
    EXPECT_TRUE(watcher.modes_restored());
}

TEST(recording_e2e, a_playback_in_the_terminal_ends_on_the_ending_screen_and_q_leaves) {
    terminal_session session;
    const std::filesystem::path folder = start_recorded_game(session, "ll");
    session.type("Q");
    ASSERT_TRUE(session.wait_for_text("uit?")) << session.screen();
    session.type("y");
    ASSERT_TRUE(session.wait_for_text("You quit with 0 gold pieces")) << session.screen();
    session.hang_up();
    const std::filesystem::path recording = recordings_in(folder).at(0);
    // The real game may have left a score file when it was quit; it goes now, so that one found
    // after the playback can only come from the playback.
    std::filesystem::remove(session.folder() / "grolt52.scr");

    session.start({"--replay", recording.string()});
    EXPECT_TRUE(session.wait_for_text("You quit with 0 gold pieces")) << session.screen();
    EXPECT_EQ(session.screen().find("Top Ten"), std::string::npos) << "a playback shows no score list";
    session.type("q");
    EXPECT_EQ(session.wait_for_exit(), std::optional<int>(0));
    EXPECT_TRUE(session.modes_restored());
    EXPECT_FALSE(std::filesystem::exists(session.folder() / "grolt52.scr")) << "a playback made a score file";
    session.hang_up();

    // A terminal smaller than the recorded screen is refused, as a restore is.
    terminal_session small(70, 22);
    small.start({"--replay", recording.string()});
    EXPECT_EQ(small.wait_for_exit(), std::optional<int>(1));
    EXPECT_NE(small.screen().find("80 columns and 24 lines"), std::string::npos) << small.screen();
}

TEST(recording_e2e, an_asciicast_holds_the_games_output_with_its_times) {
    terminal_session session;
    const std::filesystem::path folder = start_recorded_game(session, "lljj");
    session.hang_up();
    const std::filesystem::path recording = recordings_in(folder).at(0);
    const std::filesystem::path cast = session.folder() / "game.cast";
    replay_run run = run_game(session.folder(), {"--replay", recording.string(), "--asciicast", cast.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::stringstream lines(file_text(cast));
    std::string line;
    std::getline(lines, line);
    // The 7 is the length of the newline, the word start and the space after it, so what remains
    // begins with the number, which the next line cuts off at its end. The cast's header must
    // carry this same number as its timestamp.
    std::string start = file_text(recording).substr(file_text(recording).find("\nstart ") + 7);
    start = start.substr(0, start.find('\n'));
    EXPECT_EQ(line, "{\"version\": 2, \"width\": 80, \"height\": 24, \"timestamp\": " + start + "}");
    double previous = 0;
    std::string output;
    int chunks = 0;
    while (std::getline(lines, line)) {
        ++chunks;
        ASSERT_EQ(line.front(), '[') << line;
        // Past the bracket std::stod reads as far as the comma, so a line that begins with [1.5,
        // gives 1.5. Times may repeat but must not go back.
        double seconds = std::stod(line.substr(1));
        EXPECT_GE(seconds, previous) << line;
        previous = seconds;
        EXPECT_NE(line.find(", \"o\", \""), std::string::npos) << line;
        EXPECT_EQ(line.substr(line.size() - 2), "\"]") << line;
        output += line;
    }
    // The four keys lljj and the first screen make 5; more are allowed, since the output of one
    // key may come in several chunks.
    EXPECT_GE(chunks, 5) << "the first screen and one chunk for each key";
    EXPECT_NE(output.find("Level: 1"), std::string::npos);
    EXPECT_NE(output.find("\\u001b["), std::string::npos) << "escape bytes are written as JSON escapes";
}

TEST(recording_e2e, the_viewer_steps_pauses_and_speeds_up_a_playback) {
    terminal_session session;
    const std::filesystem::path folder = start_recorded_game(session, "lljjhh");
    session.hang_up();
    // A minute between keys: only the viewer's keys move the playback on.
    std::string slow;
    // A key's line is k, the delay and the key's code. Only the delay is changed: "k 120 108"
    // becomes "k 60000 108", the code being what follows the last space. Other lines are copied as
    // they are, so the header still describes the same game.
    std::stringstream lines(file_text(recordings_in(folder).at(0)));
    for (std::string line; std::getline(lines, line);)
        slow += (line.rfind("k ", 0) == 0 ? "k 60000 " + line.substr(line.rfind(' ') + 1) : line) + "\n";
    const std::filesystem::path recording = session.folder() / "slow.rec";
    std::ofstream(recording) << slow;
    auto screen_after = [&](int keys) {
        return trimmed(run_game(session.folder(), {"--replay", recording.string(), "--screen", std::to_string(keys)}).out);
    };
    // Paused, the playback says so over the game's message line.
    auto paused_after = [&](int keys) {
        // The two screens may differ in the first line alone: the game's is cut off up to its
        // newline, the viewer's is put in its place, and the rest must match exactly.
        const std::string game = screen_after(keys);
        return "paused at speed x1: space goes on, . steps one key, q leaves\n" + game.substr(game.find('\n') + 1);
    };
    session.start({"--replay", recording.string()});
    ASSERT_TRUE(session.wait_for_text("Level: 1")) << session.screen();
    EXPECT_EQ(trimmed(session.settled_screen()), screen_after(0));
    session.type(".");
    EXPECT_EQ(trimmed(session.settled_screen()), paused_after(1));
    session.type(".");
    EXPECT_EQ(trimmed(session.settled_screen()), paused_after(2));
    // Going on at 64 times the pace: a key a second or so.
    session.type(" ++++++");
    EXPECT_TRUE(session.wait_for_screen([&](const std::string& screen) { return trimmed(screen) != screen_after(2); }))
        << session.screen();
    // Paused, it stays.
    session.type(" ");
    std::string paused = trimmed(session.settled_screen());
    // At 64 times the pace a key is due about each 60000 / 64 = 937 milliseconds, so two seconds
    // give a playback that had not stopped the time to take another key, if one is left.
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    EXPECT_EQ(trimmed(session.screen()), paused);
    session.type("q");
    EXPECT_EQ(session.wait_for_exit(), std::optional<int>(0));
    EXPECT_TRUE(session.modes_restored());
}

// The recording with "\0junk" put in before the end of its first key's line.
std::string with_nul_in_first_key(std::string text) {
    // The first search finds the newline before the key's line; the + 1 steps over it, so the
    // second finds the newline that ends that line. The length 5 is needed because a string made
    // from the literal alone would stop at the NUL and be empty.
    text.insert(text.find('\n', text.find("\nk ") + 1), std::string("\0junk", 5));
    return text;
}

// The recording with every key a minute after the input before it.
std::string a_minute_a_key(const std::string& text) {
    std::string slow;
    std::stringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        slow += (line.rfind("k ", 0) == 0 ? "k 60000 " + line.substr(line.rfind(' ') + 1) : line) + "\n";
    return slow;
}

// The recording up to the line of its key `key` (counted from 1), without it.
std::string before_key(const std::string& text, int key) {
    int keys = 0;
    // The + 6 steps over the newline, the word keys and its own newline, to the first line of
    // events. Lines other than keys are not counted but are kept: for key 5 the result holds all
    // that comes before the fifth k line, four keys among it.
    for (std::size_t at = text.find("\nkeys\n") + 6; at < text.size(); at = text.find('\n', at) + 1) {
        if (text.compare(at, 2, "k ") == 0 && ++keys == key) return text.substr(0, at);
        // On a last line with no newline the search gives npos, npos + 1 would wrap to 0, and the
        // loop would start over from the header.
        if (text.find('\n', at) == std::string::npos) break;
    }
    // With six keys, asking for the seventh ends here, as there is no line to stop at. The test is
    // marked as failed but goes on with the whole text.
    ADD_FAILURE() << "the recording has " << keys << " keys, not " << key;
    return text;
}

// Asks done again every 50 milliseconds until it says yes or the time is up. It is asked before
// the clock is looked at, so it gets at least one try, and one more after the last sleep.
template <typename F>
bool comes_within(int timeout_ms, F&& done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

TEST(recording_e2e, a_recording_cut_inside_a_line_plays_to_its_last_whole_line) {
    terminal_session session;
    const std::filesystem::path folder = start_recorded_game(session, "lljjhh");
    session.hang_up();
    const std::filesystem::path sound = recordings_in(folder).at(0);
    const std::string text = file_text(sound);
    // A full disk stopped the fifth key's line after its letter and delay.
    const std::string whole = before_key(text, 5);
    // whole ends where the fifth key's line begins, and the + 2 skips its k and space, so the
    // search stops at the space after the delay. From "k 120 104" the part "k 120" is kept, with
    // neither code nor newline.
    const std::string cut_line = text.substr(whole.size(), text.find(' ', whole.size() + 2) - whole.size());
    ASSERT_EQ(cut_line.rfind("k ", 0), 0u) << cut_line;
    const std::filesystem::path cut = session.folder() / "cut.rec";
    const std::filesystem::path trimmed_file = session.folder() / "whole.rec";
    std::ofstream(cut, std::ios::binary) << whole + cut_line;
    std::ofstream(trimmed_file, std::ios::binary) << whole;
    // Four whole keys come before the cut, so the message counts the broken one as key 5. It is
    // expected on the error output together with status 0: a recording that ends early is still
    // played.
    const std::string said = "grolt: " + cut.string() + ": key 5: the recording ends early, inside a line\n";
    const std::string after_four =
        trimmed(run_game(session.folder(), {"--replay", sound.string(), "--screen", "4"}).out);

    replay_run screen = run_game(session.folder(), {"--replay", cut.string(), "--screen"});
    EXPECT_EQ(screen.status, 0);
    EXPECT_EQ(screen.err, said);
    EXPECT_EQ(trimmed(screen.out), after_four);

    // The cast goes up to the last whole line, as the recording without the
    // cut line makes it.
    const std::filesystem::path cast = session.folder() / "cut.cast";
    const std::filesystem::path whole_cast = session.folder() / "whole.cast";
    replay_run casting = run_game(session.folder(), {"--replay", cut.string(), "--asciicast", cast.string()});
    EXPECT_EQ(casting.status, 0);
    EXPECT_EQ(casting.err, said);
    replay_run whole_casting =
        run_game(session.folder(), {"--replay", trimmed_file.string(), "--asciicast", whole_cast.string()});
    ASSERT_EQ(whole_casting.status, 0) << whole_casting.err;
    EXPECT_EQ(whole_casting.err, "");
    // Two casts that were both missing would compare as equal below, since file_text gives an
    // empty string for each.
    EXPECT_FALSE(file_text(cast).empty());
    EXPECT_EQ(file_text(cast), file_text(whole_cast));

    // In the terminal: the last whole line's screen, and the word on leaving
    // (short enough for one line of it).
    // The viewer's own line stands over the game's message line at its end.
    const auto below_messages = [](const std::string& screen) { return screen.substr(screen.find('\n') + 1); };
    session.start({"--replay", cut.filename().string()});
    EXPECT_TRUE(comes_within(8000, [&] {
        const std::string seen = trimmed(session.screen());
        return seen.starts_with("the recording has ended") && below_messages(seen) == below_messages(after_four);
    })) << session.screen();
    session.type("q");
    EXPECT_EQ(session.wait_for_exit(), std::optional<int>(0));
    EXPECT_NE(session.screen().find("grolt: cut.rec: key 5: the recording ends early, inside a line\n"),
              std::string::npos)
        << session.screen();
}

TEST(recording_e2e, a_follower_plays_what_is_written_at_once_and_each_new_key_as_it_comes) {
    terminal_session session;
    const std::filesystem::path folder = start_recorded_game(session, "lljjhh");
    session.hang_up();
    // A game a minute a key: a follower that kept the recorded pace would
    // show nothing of it for minutes.
    const std::filesystem::path slow = session.folder() / "slow.rec";
    std::ofstream(slow, std::ios::binary) << a_minute_a_key(file_text(recordings_in(folder).at(0)));
    const std::string text = file_text(slow);
    auto screen_after = [&](int keys) {
        return trimmed(run_game(session.folder(), {"--replay", slow.string(), "--screen", std::to_string(keys)}).out);
    };
    const std::filesystem::path growing = session.folder() / "growing.rec";
    // The temporary stream is closed at the end of the statement, so the four keys are written
    // before the follower starts. The later write opens the file with app, which adds the fifth
    // key's line and leaves the earlier text in place.
    std::ofstream(growing, std::ios::binary) << before_key(text, 5);
    const std::string after_four = screen_after(4);
    const std::string after_five = screen_after(5);
    // If both screens were the same, the second wait would succeed at once, without the new line
    // having been read.
    ASSERT_NE(after_four, after_five);

    session.start({"--replay", growing.string(), "--follow"});
    // At the recorded pace four keys would take four minutes, so the 8 seconds allowed here can be
    // met only by not keeping to it.
    EXPECT_TRUE(comes_within(8000, [&] { return trimmed(session.screen()) == after_four; }))
        << session.screen() << "\nbut after four keys the game showed\n" << after_four;
    // The game goes on: its next line, a minute after the one before.
    std::ofstream(growing, std::ios::binary | std::ios::app) << before_key(text, 6).substr(before_key(text, 5).size());
    EXPECT_TRUE(comes_within(8000, [&] { return trimmed(session.screen()) == after_five; }))
        << session.screen() << "\nbut after five keys the game showed\n" << after_five;
    session.type("q");
    EXPECT_EQ(session.wait_for_exit(), std::optional<int>(0));
    EXPECT_TRUE(session.modes_restored());
}

// text is the whole content of the damaged file; reason is just a part of the error line, so a row
// does not depend on the full wording.
struct damaged_row {
    const char* what;
    std::string text;
    const char* reason;
};

TEST(recording_e2e, a_damaged_recording_is_refused_with_its_reason_and_nothing_is_written) {
    terminal_session session;
    const std::filesystem::path folder = start_recorded_game(session, "lljj");
    session.hang_up();
    const std::string sound = file_text(recordings_in(folder).at(0));
    // If from is not in the text, find gives npos and replace throws std::out_of_range, so a row
    // whose damage no longer applies fails the test instead of playing a sound recording. Only the
    // first match is changed, which is why the unknown event is reported at key 1.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = sound;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // The last row adds to a game of four keys, lljj. The codes 81 and 121 are Q and y, keys 5 and
    // 6, which quit the game; 108, an l, is then key 7 with no game left to take it.
    const std::vector<damaged_row> rows = {
        {"cut in the header", sound.substr(0, sound.find("\nname ") + 1), "before the header's \"name\" line"},
        {"something after the last line", sound + "GIF89a", "a damaged line"},
        {"a NUL inside a key's line", with_nul_in_first_key(sound), "key 1: a damaged event"},
        {"another version", replaced("version 5.2. R0.12", "version 5.3. R0.13"), "recorded by version 5.3. R0.13"},
        {"an unknown event", replaced("\nk ", "\nx "), "key 1: an unknown event"},
        {"a screen too large", replaced("screen 24 80", "screen 33 80"), "\"screen\" line is damaged"},
        {"a key more than the game takes", sound + "k 0 81\nk 0 121\nk 0 108\n",
         "key 7: the game has ended, but the recording goes on"},
    };
    const std::filesystem::path damaged = session.folder() / "damaged.rec";
    const std::filesystem::path cast = session.folder() / "damaged.cast";
    for (const damaged_row& row : rows) {
        SCOPED_TRACE(row.what);
        std::ofstream(damaged, std::ios::binary | std::ios::trunc) << row.text;
        for (const std::vector<std::string>& mode :
             {std::vector<std::string>{"--screen"}, std::vector<std::string>{"--asciicast", cast.string()}}) {
            std::vector<std::string> args = {"--replay", damaged.string()};
            args.insert(args.end(), mode.begin(), mode.end());
            replay_run run = run_game(session.folder(), args);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err.rfind("grolt: " + damaged.string() + ": ", 0), 0u) << run.err;
            EXPECT_NE(run.err.find(row.reason), std::string::npos) << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            // The cast is looked for under its own name and with .partial added, so an unfinished
            // file left behind counts as a failure too.
            EXPECT_FALSE(std::filesystem::exists(cast)) << "a refused playback wrote its asciicast";
            EXPECT_FALSE(std::filesystem::exists(cast.string() + ".partial"));
        }
    }
}

TEST(recording_e2e, a_replay_command_line_that_makes_no_sense_is_refused) {
    terminal_session session;
    const std::filesystem::path some = session.folder() / "some.rec";
    // A first line alone is no complete recording, yet the rows with bad options expect the usage
    // text: the command line has to be refused before the file's content is complained about.
    std::ofstream(some) << "grolt recording 1\n";
    const std::string usage = "grolt: usage: grolt --replay FILE [--follow] [--screen [N]] [--asciicast OUT [--force]]\n";
    struct row {
        std::vector<std::string> args;
        std::string said;
    };
    for (const row& r : std::vector<row>{
             {{"--replay"}, usage},
             {{"--replay", some.string(), "--slowly"}, usage},
             {{"--replay", some.string(), "--asciicast"}, usage},
             {{"--replay", some.string(), "--follow", "--screen"}, usage},
             {{"--replay", (session.folder() / "none.rec").string(), "--screen"},
              "grolt: " + (session.folder() / "none.rec").string() + ": No such file or directory\n"},
         }) {
        replay_run run = run_game(session.folder(), r.args);
        EXPECT_EQ(run.status, 1) << r.args.back();
        EXPECT_EQ(run.err, r.said) << r.args.back();
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
