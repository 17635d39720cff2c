// Wielding and throwing, wearing and taking off.
#pragma once

#include "core/records.h"
#include "items/missiles.h"

void wield_command();
void wear_command();
void take_off_command();
void throw_command(int dy, int dx);
