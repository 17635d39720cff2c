// Puts a text on the standard input for the routines that ask on the
// console (the lock's question, the wizard's edit listing), and the real
// standard input back afterwards.
#pragma once

#include <cstdio>
#include <string>

#include <unistd.h>

class console_input {
public:
    explicit console_input(const std::string& text) : saved_(dup(0)) {
        std::FILE* file = std::tmpfile();
        std::fputs(text.c_str(), file);
        std::fflush(file);
        std::rewind(file);
        dup2(fileno(file), 0);
        std::fclose(file);
        std::clearerr(stdin);
    }
    ~console_input() {
        dup2(saved_, 0);
        close(saved_);
        std::clearerr(stdin);
    }
    console_input(const console_input&) = delete;
    console_input& operator=(const console_input&) = delete;

private:
    int saved_;
};
