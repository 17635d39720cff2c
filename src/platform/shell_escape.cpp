#include "platform/shell_escape.h"

#include <cstdio>

#include "core/game_state.h"
#include "display/message_line.h"
#include "display/screen.h"
#include "platform/hosted_mode.h"
#include "platform/input_points.h"
#include "platform/platform_services.h"

void shell_escape() {
    game.command_took_time = false;
    if (hosted_mode()) {
        show_message("there is no shell here");
        return;
    }
    suspend_screen();
    std::printf("\n\n");
    std::fflush(stdout);
    game.shell_active = true;
    // A shell that cannot be started simply brings the player back.
    run_shell();
    // A playback waits here for the recorded shell to end.
    if (input_supplied())
        supplied_input(input_point::shell_return, 0);
    else
        note_input(input_point::shell_return, 0);
    resume_screen();
    game.shell_active = false;
}
