#pragma once

// The "!" command: a shell, then back to the game; none in the hosted mode.
void shell_escape();
