// The list of the ten best scores.
#pragma once

constexpr int ENDING_KILLED = 0;
constexpr int ENDING_QUIT = 1;
constexpr int ENDING_WINNER = 2;
constexpr int ENDING_LIST_ONLY = -1;

void open_score_file();
void score(int amount, int ending, char cause);
