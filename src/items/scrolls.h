// Reading scrolls.
#pragma once

void read_command();
