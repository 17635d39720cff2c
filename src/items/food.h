// Eating.
#pragma once

// A meal may not fill the stomach beyond this many turns.
constexpr int STOMACH_SIZE = 2000;

void eat_command();
