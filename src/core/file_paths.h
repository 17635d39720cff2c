// Where the game's files live: the user's folder, the save file and the
// options file.
#pragma once

#include <string>

constexpr int SAVE_PATH_SIZE = 272;
constexpr int OPTIONS_PATH_SIZE = 256;

constexpr const char* OPTIONS_FILE_NAME = "grolt52.cfg";

// The save file (the "file" option) and the options file.
extern char save_file_path[SAVE_PATH_SIZE];
extern char options_file_path[OPTIONS_PATH_SIZE];

// The user's folder, ending in a separator (the "~" of text prompts).
const char* home_folder_path();
void set_home_folder(const char* folder);
// The save path is the folder followed by the save file's name.
void set_save_file_path(const char* folder);
// The file "-r" restores, as start-up settles it before any game begins,
// and the working folder then (the game never changes it).
void remember_restore_path();
const char* restore_path();
// Room for any absolute path the system takes, and the NUL.
constexpr int ABSOLUTE_PATH_SIZE = 4096 + SAVE_PATH_SIZE;
// The path from the root that names the same file: a relative one is read
// from the remembered working folder; empty and "." parts go, and a ".."
// takes back the part before it unless that part is a link (where ".."
// leads elsewhere). False when it does not fit, or no working folder is
// known. Safe in a signal handler.
bool absolute_path(const char* path, char (&target)[ABSOLUTE_PATH_SIZE]);
// Whether both paths name one file that exists (links followed). Safe in a
// signal handler.
bool same_file(const char* one, const char* other);

// A path as the game shows it. Watchers may see a hosted game's screen, so
// there no folder of the host is shown: a path of the player's folder (the
// home folder there) reads "~/" and its name in it, which names the same
// file when typed, and any other path only its last part. Outside the
// hosted mode the whole path. Safe in a signal handler.
struct shown_path_parts {
    const char* lead;  // "~/" or ""
    const char* rest;  // the end of the path, shown after the lead
};
shown_path_parts parts_shown_of(const char* path);
// The same as one text.
std::string shown_path(const char* path);
