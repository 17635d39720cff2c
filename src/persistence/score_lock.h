// The lock file that lets one game at a time rewrite the shared score file.
#pragma once

enum class lock_result { held, declined, failed };

// Waits for the lock as long as it is held by a living game, asking the
// player on the console whether to wait longer when it stays busy: declined
// when the player chose not to wait.
lock_result lock_score_file();
void unlock_score_file();
