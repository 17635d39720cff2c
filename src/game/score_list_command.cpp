/*
 * Writes the exported score list to standard output when asked for it, and exits with a failure if
 * the export, the write or the final flush goes wrong.
 */
#include "game/score_list_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/process_exit.h"
#include "persistence/score_export.h"
#include "persistence/scramble.h"

void answer_score_list_request(int argc, char** argv) {
    if (argc != 2 || std::strcmp(argv[1], "--score-list") != 0) return;
    // start_game settles the key only after this call, so the export needs it done here.
    settle_scramble_key();
    std::string lines;
    std::string reason;
    if (!export_score_list(lines, reason)) {
        std::fprintf(stderr, "grolt: %s\n", reason.c_str());
        end_process(1);
    }
    // A reader that gets half a list must know it.
    if (std::fputs(lines.c_str(), stdout) == EOF || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "grolt: the score list could not be written: %s\n", std::strerror(errno));
        end_process(1);
    }
    end_process(0);
}
