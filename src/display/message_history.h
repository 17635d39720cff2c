// The messages the message line has shown, kept for the "M" command and the
// record written at the end of a game.
#pragma once

constexpr int HISTORY_LENGTH = 100;

struct history_entry {
    const char* text;
    // How many times in a row the same text was shown.
    int count;
};

// Keeps a text just shown; the same text as the newest one only counts again.
void remember_message(const char* text);
int history_size();
// Entry 0 is the oldest one kept.
history_entry history_at(int index);
void forget_message_history();
// The "M" command: the history on the full-screen window, a page at a time.
void show_message_history();
