// "grolt --replay FILE [--follow] [--screen [N]] [--asciicast OUT]": a
// recording played back in the terminal at its pace, checked without one,
// or written out as an asciicast.
#pragma once

[[noreturn]] void replay_command(int argc, char** argv);
