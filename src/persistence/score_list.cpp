// Placeholder score list until the score file is built.
#include "persistence/score_list.h"

void open_score_file() {}
void score(int, int, char) {}
