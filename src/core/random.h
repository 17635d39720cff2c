// The game's own generator: a dungeon number and the keys typed decide a game.
#pragma once

int rnd(int n);
int roll(int number, int sides);
int spread(int n);
