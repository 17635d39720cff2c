// The one switch that says "this game is a playback of a recording". Every
// place that would leave a trace outside the game (a save, score, options or
// lock file, a shell) asks it first: a playback only shows.
#pragma once

bool playback_running();
void set_playback_running(bool on);
