// The manual page renders without a warning, and its list of commands and of
// command-line forms agrees with the game's own tables, so that neither can
// change without the other.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "core/game_state.h"
#include "core/process_exit.h"
#include "display/help.h"
#include "display/key_input.h"
#include "game/command_line_help.h"
#include "game/command_table.h"

namespace {

// A page that cannot be opened is reported here and gives no lines, so the callers carry on with
// an empty list.
std::vector<std::string> manual_lines() {
    std::ifstream in(GROLT_MANUAL_PAGE);
    EXPECT_TRUE(in.good()) << GROLT_MANUAL_PAGE;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The tags of the tagged paragraphs of one section, as plain text.
std::vector<std::string> section_tags(const std::string& section) {
    static const std::map<std::string, std::string> escapes = {
        {"\\-", "-"}, {"\\(ha", "^"}, {"\\(dq", "\""}, {"\\&", ""}, {"\\fB", ""}, {"\\fI", ""}, {"\\fR", ""}, {"\\fP", ""}};
    std::vector<std::string> lines = manual_lines();
    std::vector<std::string> tags;
    bool inside = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Each section heading switches the flag on or off. The whole line must match, so the name
        // has to be written exactly as in the page's source.
        if (lines[i].rfind(".SH ", 0) == 0) inside = lines[i] == ".SH " + section;
        // The tag is the line after .TP; a .TP on the very last line has none, and the check keeps
        // lines[i + 1] within the vector.
        if (!inside || lines[i].rfind(".TP", 0) != 0 || i + 1 == lines.size()) continue;
        std::string tag = lines[i + 1];
        if (tag.rfind(".B ", 0) == 0 || tag.rfind(".I ", 0) == 0) tag.erase(0, 3);
        // Every occurrence is replaced, so "\-\-help" becomes "--help". The loop ends because no
        // replacement text contains an escape.
        for (const auto& [escape, text] : escapes)
            for (std::size_t at; (at = tag.find(escape)) != std::string::npos;) tag.replace(at, escape.size(), text);
        tags.push_back(tag);
    }
    // Without this a renamed section would yield no tags, and a test that loops over them would
    // pass having checked nothing.
    EXPECT_FALSE(tags.empty()) << section;
    return tags;
}

std::vector<std::string> words_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// How the manual writes a key: itself when printable, else its name.
std::string manual_key_name(int key) {
    // Must come before the control keys, since Escape is also below the blank and would be named
    // "Ctrl-[".
    if (key == ESCAPE) return "Escape";
    // Adding '@' (64) turns a control code into its letter: 1 becomes 65, "Ctrl-A".
    if (key < ' ') return std::string("Ctrl-") + static_cast<char>(key + '@');
    return std::string(1, static_cast<char>(key));
}

// One tag may name several keys with blanks between them. The multiset keeps repeats, so a key
// listed under two tags counts as 2.
std::multiset<std::string> command_keys_of_manual() {
    std::multiset<std::string> keys;
    for (const std::string& tag : section_tags("COMMANDS"))
        for (const std::string& word : words_of(tag)) keys.insert(word);
    return keys;
}

TEST(manual_page, renders_without_a_warning) {
    // -ww turns on all warnings and -z drops the formatted page, so with the error stream joined
    // in, the pipe carries only complaints.
    std::string command = std::string(GROLT_GROFF) + " -man -Tutf8 -ww -z '" GROLT_MANUAL_PAGE "' 2>&1";
    FILE* groff = popen(command.c_str(), "r");
    ASSERT_NE(groff, nullptr);
    std::string said;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, groff) != nullptr) said += buffer;
    int status = pclose(groff);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
    // Checked apart from the status because groff can warn and still exit with 0.
    EXPECT_EQ(said, "");
}

TEST(manual_page, lists_every_key_of_the_help_table_once) {
    std::multiset<std::string> named = command_keys_of_manual();
    for (const help_entry& row : help_rows())
        EXPECT_EQ(named.count(manual_key_name(row.key)), 1u) << "key " << manual_key_name(row.key);
}

TEST(manual_page, lists_only_keys_the_game_has) {
    std::map<std::string, int> keys_by_name;
    // Turns names back into keys by naming every code from 1 to 127, so both directions use the
    // same spelling.
    for (int key = 1; key < 128; ++key) keys_by_name[manual_key_name(key)] = key;
    std::set<int> help_keys;
    for (const help_entry& row : help_rows()) help_keys.insert(row.key);
    // The wizard's keys are commands only in wizard mode.
    const bool was_wizard = game.wizard_mode;
    game.wizard_mode = true;
    for (const std::string& name : command_keys_of_manual()) {
        auto found = keys_by_name.find(name);
        if (found == keys_by_name.end()) {
            ADD_FAILURE() << "not a key: " << name;
            continue;
        }
        // Either table is enough, since a key may be explained in the help without being found as
        // a command, or the reverse.
        EXPECT_TRUE(help_keys.count(found->second) == 1 || find_command(found->second) != nullptr)
            << "no command: " << name;
    }
    // The game state is shared with other tests. The checks above record failures without leaving
    // the test, so this line is still reached.
    game.wizard_mode = was_wizard;
}

// The words of the command line (options, the empty argument and the
// placeholders in capitals) in the manual's list and in the usage text.
std::set<std::string> command_line_words(const std::vector<std::string>& texts) {
    std::set<std::string> words;
    for (const std::string& text : texts)
        for (std::string word : words_of(text)) {
            // Takes the comma off a list item, so "-s," and "-s" compare equal.
            if (!word.empty() && word.back() == ',') word.pop_back();
            bool capitals = !word.empty();
            for (char ch : word) capitals = capitals && std::isupper(static_cast<unsigned char>(ch));
            // Keeps "-n", "NAME" and the quoted empty argument, and drops ordinary words such as
            // "file". For a word that was only a comma, word[0] is the null character, which
            // matches nothing.
            if (word[0] == '-' || word == "\"\"" || capitals) words.insert(word);
        }
    return words;
}

TEST(manual_page, describes_the_same_command_line_as_the_usage_text) {
    // Makes the end of the process arrive as a process_ending exception; otherwise answering
    // --help would end the test program itself.
    catch_process_endings(true);
    testing::internal::CaptureStdout();
    try {
        answer_information_request("--help");
    } catch (const process_ending&) {
    }
    std::string usage = testing::internal::GetCapturedStdout();
    catch_process_endings(false);
    // Each form's line: "  grolt", its arguments, then two blanks before its meaning.
    std::vector<std::string> forms;
    // The stream holds its own copy of the text, so usage can be reused for each line. "  grolt "
    // is 8 characters, so "  grolt -n NAME  meaning" gives "-n NAME".
    for (std::istringstream in(usage); std::getline(in, usage);)
        if (usage.rfind("  grolt ", 0) == 0) forms.push_back(usage.substr(8, usage.find("  ", 8) - 8));
    EXPECT_EQ(command_line_words(section_tags("OPTIONS")), command_line_words(forms));
    // The literal list catches an option added to or lost from both texts at once, which the
    // comparison above cannot see.
    EXPECT_EQ(command_line_words(forms),
              (std::set<std::string>{"-u", "-n", "-s", "-r", "FILE", "NAME", "WORD", "\"\"", "--help", "--version",
                                    "--replay", "--follow", "--screen", "--asciicast", "OUT", "--force",
                                    "--score-list"}));
}

}  // namespace
