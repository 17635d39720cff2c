// Placeholder until the platform services are written.
#include "platform/platform_services.h"
int current_user_id() { return 42; }
const char* user_name(int) { return "nobody"; }
const char* home_folder_text() { return ""; }
const char* options_file_folder() { return "."; }
const char* shell_path() { return "/bin/sh"; }
bool run_shell() { return false; }
void pause_ms(int) {}
const char* read_password(const char*) { return ""; }
void ignore_signals() {}
