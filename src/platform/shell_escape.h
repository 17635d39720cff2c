#pragma once

// The "!" command: a shell, then back to the game.
void shell_escape();
