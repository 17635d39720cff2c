// The lock file that lets one game at a time rewrite the shared score file.
#pragma once

// Waits for the lock as long as it is held by a living game, asking the
// player on the console whether to wait longer when it stays busy. True
// when the lock is held.
bool lock_score_file();
void unlock_score_file();
