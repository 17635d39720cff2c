/*
 * Answers two information requests from the command line and then ends the process, so no game
 * starts. An argument that is neither request passes through without output, leaving the caller to
 * go on with it.
 */
#include "game/command_line_help.h"

#include <cstdio>
#include <cstring>

#include "core/game_state.h"
#include "core/process_exit.h"

namespace {

// The same forms, in the same words, as the SYNOPSIS of the manual page.
constexpr const char* USAGE_TEXT =
    "Usage: grolt [-s | -r | FILE | -u NAME WORD | -n NAME WORD]\n"
    "       grolt \"\" [ARGUMENT...]\n"
    "       grolt --replay FILE [--follow] [--screen [N]]\n"
    "             [--asciicast OUT [--force]]\n"
    "       grolt --score-list\n"
    "       grolt --help | --version\n"
    "\n"
    "  grolt               start a new game\n"
    "  grolt -u NAME WORD  start a new game as NAME (WORD is ignored)\n"
    "  grolt -n NAME WORD  the same\n"
    "  grolt -s            show the ten best scores\n"
    "  grolt -r            restore the game kept in the save file (~/grolt52.sav)\n"
    "  grolt FILE          restore the game kept in FILE (write ./--help for a\n"
    "                      save file of that name)\n"
    "  grolt \"\" ...        ask for the wizard's password, then go on with the\n"
    "                      arguments that follow\n"
    "  grolt --replay FILE  play the recording FILE back at its pace (+ and - change\n"
    "                      the speed, space pauses, . steps one key, q leaves)\n"
    "  grolt --replay FILE --follow  the same, going on while the game is played\n"
    "  grolt --replay FILE --screen [N]  print the screen after key N (default:\n"
    "                      the last) without a terminal\n"
    "  grolt --replay FILE --asciicast OUT  write the playback to OUT (a new file)\n"
    "                      as an asciicast\n"
    "  grolt --replay FILE --asciicast OUT --force  the same, writing over OUT\n"
    "  grolt --score-list  print the score list for programs: one line per entry,\n"
    "                      rank, score, name, ending, level and result, between tabs\n"
    "  grolt --help        show this text\n"
    "  grolt --version     show the version\n"
    "\n"
    "With GROLT_RECORD set to a folder, each game is recorded there.\n"
    "In the game, ? lists the commands; the manual page grolt(6) tells the rest.\n";

}  // namespace

// The argument must not be null, since strcmp reads it at once. Only the whole word counts:
// "--helpme" returns to the caller, and so does "./--help", which is how the usage text lets a
// player name a save file called --help.
void answer_information_request(const char* argument) {
    if (std::strcmp(argument, "--help") == 0) {
        // fputs writes the text as it stands, so a percent sign added to it later needs no
        // doubling. It adds no line end either; the last line of the text must keep its own.
        std::fputs(USAGE_TEXT, stdout);
    } else if (std::strcmp(argument, "--version") == 0) {
        std::printf("grolt version %s\n", VERSION_TEXT);
    } else {
        return;
    }
    // Reached only after one of the two answers was printed, because the last branch has already
    // returned.
    end_process(0);
}
