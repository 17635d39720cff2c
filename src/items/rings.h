// Putting rings on and taking them off.
#pragma once

void put_on_command();
void remove_command();
// 0 left, 1 right, -1 Escape.
int ask_hand();
