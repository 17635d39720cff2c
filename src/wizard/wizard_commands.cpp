#include "wizard/wizard_commands.h"
void toggle_wizard_mode() {}
bool ask_wizard_password() { return false; }
int teleport() { return 0; }
void identify_item(bool) {}
void create_item() {}
void show_level_map() {}
bool run_wizard_command(int) { return false; }
