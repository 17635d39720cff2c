// The status line at the bottom of the screen.
#pragma once

// Redraws the status line when one of the numbers it shows has changed.
void update_status_line();
// Forgets what was last shown, so the next update draws.
void reset_status_line();
