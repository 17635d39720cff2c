// The three endings of a game.
#pragma once

[[noreturn]] void death(char cause);
[[noreturn]] void winner();
[[noreturn]] void quit_ending();
