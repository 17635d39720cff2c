// Where the score file and its lock file live: the folder GROLT_SCORE_DIR
// names, else the one the build was given, else the working folder.
#pragma once

constexpr const char* SCORE_FILE_NAME = "grolt52.scr";
constexpr const char* LOCK_FILE_NAME = "grolt52.lck";

// Reads the folder from the environment; the paths below follow it.
void settle_score_folder();
// The folder as given, or "" for the working folder.
const char* score_folder();
const char* score_file_path();
const char* lock_file_path();
