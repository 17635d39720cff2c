#pragma once
int current_user_id();
const char* user_name(int id);
const char* home_folder_text();
const char* options_file_folder();
const char* shell_path();
bool run_shell();
void pause_ms(int milliseconds);
const char* read_password(const char* prompt);
void ignore_signals();
