// How the game answers the keyboard's interrupt.
#pragma once

#include <cstdint>

enum class interrupt_mode : uint8_t {
    quit_dialogue,  // while playing: the quit question
    quiet_exit,     // while an ending is on the screen: leave at once, status 0
    ignored,        // while a file is being written
    ends_program,   // the default action
};

// What the interrupt does from now on.
void set_interrupt_mode(interrupt_mode mode);
interrupt_mode current_interrupt_mode();
