// Wizard mode and the routines the game shares with its commands.
#pragma once

// The Ctrl-P command.
void toggle_wizard_mode();
bool ask_wizard_password();
int teleport();
void identify_item(bool insist);
void create_item();
void show_level_map();
// Runs a wizard command key; false when the key is not one of them.
bool run_wizard_command(int key);
