// The screen of a playback: curses on no terminal at all when the playback
// only checks or converts a recording, and the viewer's keys when it is
// watched.
#pragma once

#include <string>

#include "display/screen.h"

// Curses on no terminal: a screen of `lines` by `cols` that writes the
// terminal's bytes to `output_fd` (-1: nowhere). False when curses cannot
// start so.
bool start_headless_screen(int lines, int cols, int output_fd);
void close_headless_screen();
// Hands on what curses has written to the headless screen's output.
void flush_headless_output();
// What the terminal shows on a line, as curses last drew it; trailing blanks
// dropped.
std::string shown_line(int row);
// The viewer's own line (what the playback is doing) on terminal line `row`,
// `width` columns wide, drawn over the terminal without touching the game's
// windows; repaint_line puts the game's line back.
void show_viewer_line(int row, int width, const std::string& text);
// What viewer_key gives when no key came in time, and when the terminal has
// gone (hung up, closed, or failing), so that no key will ever come.
constexpr int NO_VIEWER_KEY = -1;
constexpr int VIEWER_GONE = -2;
// A key the viewer pressed within `timeout_ms` milliseconds, read from the
// terminal without curses (so no window is refreshed).
int viewer_key(int timeout_ms);
