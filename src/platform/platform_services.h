// The few things the game asks of the operating system. Texts come back in
// static buffers that the next call of the same service overwrites.
#pragma once

#include <string>

// The id under which the player's own name is found.
int current_user_id();

// For current_user_id(): LOGNAME; else the account name; if that is empty,
// USERNAME; else USER; else "nobody". Any other id is "someone". At most 79
// characters.
const char* user_name(int id);

// The hosted player's folder, else HOME, else the account's home folder,
// else empty; at most 259 characters, with "/" appended unless empty or
// already there.
const char* home_folder_text();

// The folder of the options file, without a trailing "/": the hosted
// player's folder, else APPDATA, else XDG_CONFIG_HOME, else ".config" in
// the home folder. Cut to fit 255
// characters.
const char* options_file_folder();

// COMSPEC, else SHELL, else "/bin/sh"; at most 260 characters.
const char* shell_path();

// Runs shell_path() as a child process whose only argument is "shell", and
// waits for it to end. False when it could not be started.
bool run_shell();

void pause_ms(int milliseconds);
// Makes a file that was not there: `stem` + `suffix`, else `stem` + "-2" +
// `suffix` and on, `tries` names in all; never through a link, never over
// a file. The open descriptor (and `path`), or -1 with errno.
int create_new_file(const std::string& stem, const char* suffix, int tries, std::string& path);

// Writes the prompt to the standard error stream and reads a password of at
// most 8 characters from the terminal without echo (null when the prompt
// cannot be written). Ctrl-C ends the program with status 1.
const char* read_password(const char* prompt);

// The same, reading from `fd`; the terminal modes are changed only when `fd`
// is a terminal.
const char* read_password_from(int fd, const char* prompt);

// Ignores the signals that would otherwise interrupt an emergency save.
void ignore_signals();
