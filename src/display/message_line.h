// The message line at the top of the screen, with its "--More--" pause.
#pragma once

constexpr int MESSAGE_SIZE = 512;

// The column just after the message now shown; 0 when the line is free.
// Setting it to 0 lets the next message overwrite without "--More--".
extern int msg_column;

// An empty format clears the line; text added with add_message stays pending.
void show_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
void add_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
void end_message();
// Shows a text as it is (a "%" in it is not a conversion).
void show_plain_message(const char* text);
// The same without the capital first letter: a line that begins with a key
// must show the key as it is typed.
void show_message_as_typed(const char* text);
// The latest message shown, for Ctrl-R.
const char* last_message();
void repeat_last_message();
// Text built up with add_message and not yet shown. The quit dialogue sets
// it aside, so that its question does not carry a half-built message along.
struct held_message {
    char text[MESSAGE_SIZE];
    int length;
};
held_message take_pending_message();
void put_back_pending_message(const held_message& held);
// Forgets pending text and the remembered message (a new game, or a test).
void reset_message_line();
// What is redrawn before a "--More--" pause, so that the player sees the
// turn so far: the view, which sits above the display; start-up sets it.
void on_more_pause(void (*redraw)());
