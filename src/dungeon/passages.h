// The passages that join the rooms, with their doors.
#pragma once

#include "core/records.h"

void make_passages();
void join_rooms(int a, int b);
void place_door(room& r, map_pos spot);
void number_passages();
void flood_passage(map_pos spot);
