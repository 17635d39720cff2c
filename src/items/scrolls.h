// Reading scrolls.
#pragma once

void read_command();
// Shows the walls, doors, passages and stairs of the whole level, hidden
// doors among them.
void map_the_level();
