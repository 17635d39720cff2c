// Wizard mode and its commands.
#pragma once

// The Ctrl-P command: asks the password to enter wizard mode, or leaves it.
void toggle_wizard_mode();
// Reads a password without showing it; true when it is the wizard's.
bool ask_wizard_password();
// The "C" command: asks for a class, a kind and a blessing, and gives the item.
void create_item();
// The whole level on the overlay window, hidden squares in standout.
void show_level_map();
// Runs a wizard command key; false when the key is not one of them.
bool run_wizard_command(int key);
