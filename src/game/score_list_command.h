// "--score-list": the score list as lines of tab-separated fields, for a
// program that shows it, without a terminal.
#pragma once

// With exactly that one argument, prints the list and ends the process:
// status 0, or 1 with a one-line reason on the standard error. Any other
// command line returns at once.
void answer_score_list_request(int argc, char** argv);
