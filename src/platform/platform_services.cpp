#include "platform/platform_services.h"

#include "platform/hosted_mode.h"
#include "platform/playback_switch.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/process_exit.h"
#include "core/text.h"

namespace {

constexpr int GAME_USER_ID = 42;
constexpr std::size_t NAME_SIZE = 80;
constexpr std::size_t HOME_SIZE = 260;
constexpr std::size_t OPTIONS_FOLDER_SIZE = 256;
constexpr std::size_t SHELL_PATH_SIZE = 261;
constexpr std::size_t PASSWORD_LENGTH = 8;
constexpr char SEPARATOR = '/';
constexpr char DEFAULT_SHELL[] = "/bin/sh";

constexpr int CTRL_C = 3;
constexpr int CTRL_D = 4;
constexpr int BACKSPACE = 8;
constexpr int CTRL_Z = 26;
constexpr int DELETE = 127;
constexpr int END_OF_INPUT = -1;

constexpr std::array<int, 8> IGNORED_SIGNALS = {SIGABRT, SIGFPE, SIGILL, SIGINT, SIGSEGV, SIGTERM, SIGHUP, SIGXCPU};

// A variable that is set but empty names no folder or program.
const char* non_empty_variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

struct account {
    std::string name;
    std::string home;
};

account current_account() {
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> scratch(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
    passwd entry{};
    passwd* found = nullptr;
    int error = 0;
    while ((error = getpwuid_r(getuid(), &entry, scratch.data(), scratch.size(), &found)) == ERANGE)
        scratch.resize(scratch.size() * 2);
    if (error != 0 || found == nullptr) return {};
    return {found->pw_name != nullptr ? found->pw_name : "", found->pw_dir != nullptr ? found->pw_dir : ""};
}

std::string own_user_name() {
    if (const char* logname = std::getenv("LOGNAME")) return logname;
    std::string name = current_account().name;
    if (!name.empty()) return name;
    if (const char* username = std::getenv("USERNAME")) return username;
    if (const char* user = std::getenv("USER")) return user;
    return "nobody";
}

// A hosted game keeps its files in the player's folder, whatever the
// variables say.
const char* hosted_files_folder() { return hosted_folder()[0] != '\0' ? hosted_folder() : nullptr; }

std::string home_folder() {
    if (const char* players = hosted_files_folder()) return players;
    if (const char* home = std::getenv("HOME")) return home;
    return current_account().home;
}

void strip_trailing_separators(char* folder) {
    std::size_t length = std::strlen(folder);
    while (length > 0 && folder[length - 1] == SEPARATOR) folder[--length] = '\0';
}

// Ignores the keyboard's interrupt and quit signals while a child has the
// terminal, so that they reach the child and not the game.
class keyboard_signals_held {
public:
    keyboard_signals_held() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, &interrupt_);
        sigaction(SIGQUIT, &ignore, &quit_);
    }
    ~keyboard_signals_held() { restore(); }
    keyboard_signals_held(const keyboard_signals_held&) = delete;
    keyboard_signals_held& operator=(const keyboard_signals_held&) = delete;

    void restore() const {
        sigaction(SIGINT, &interrupt_, nullptr);
        sigaction(SIGQUIT, &quit_, nullptr);
    }

private:
    struct sigaction interrupt_ {};
    struct sigaction quit_ {};
};

// In the child: runs the shell, or tells the parent through `report` that it
// could not.
[[noreturn]] void become_shell(const char* program, int report) {
    // The shell gets the keyboard's signals as any program would, not the
    // game's handlers or the game's ignoring of Ctrl-\.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGQUIT, SIG_DFL);
    char argument[] = "shell";
    char* arguments[] = {argument, nullptr};
    execv(program, arguments);
    const char failed = 1;
    [[maybe_unused]] const ssize_t sent = write(report, &failed, 1);
    _exit(127);
}

// The report pipe closes on a successful exec; a byte in it means failure.
bool child_started(int report) {
    char byte = 0;
    ssize_t got = 0;
    do got = read(report, &byte, 1);
    while (got == -1 && errno == EINTR);
    return got == 0;
}

void wait_for(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) == -1 && errno == EINTR) {
    }
}

constexpr std::array<int, 4> PROMPT_SIGNALS = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// What the password prompt's signal handler needs: the modes to put back, the
// modes of the prompt, and what each signal did before the prompt.
struct prompt_signal_state {
    int fd = -1;
    termios before{};
    termios raw{};
    std::array<struct sigaction, PROMPT_SIGNALS.size()> actions_before{};
};
prompt_signal_state prompt_state;

// A signal during the prompt never leaves the terminal without echo. One
// that would have ended the program ends it with status 1; one the game
// handles goes on to the game's handler (which may save and end the game),
// and if that returns the prompt goes on.
void put_prompt_modes_back(int signal_number) {
    tcsetattr(prompt_state.fd, TCSANOW, &prompt_state.before);
    for (std::size_t i = 0; i < PROMPT_SIGNALS.size(); ++i) {
        if (PROMPT_SIGNALS[i] != signal_number) continue;
        void (*before)(int) = prompt_state.actions_before[i].sa_handler;
        if (before == SIG_DFL) {
            [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, "\n", 1);
            _exit(1);
        }
        before(signal_number);
    }
    tcsetattr(prompt_state.fd, TCSANOW, &prompt_state.raw);
}

// Unechoed single-key input on a terminal, undone on request, at the end,
// and by a signal that comes meanwhile.
class raw_keys {
public:
    explicit raw_keys(int fd) : fd_(fd), active_(isatty(fd) == 1 && tcgetattr(fd, &saved_) == 0) {
        if (!active_) return;
        termios raw = saved_;
        raw.c_lflag &= ~(ECHO | ICANON | ISIG | IEXTEN);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        prompt_state.fd = fd_;
        prompt_state.before = saved_;
        prompt_state.raw = raw;
        struct sigaction handler {};
        handler.sa_handler = put_prompt_modes_back;
        sigemptyset(&handler.sa_mask);
        for (int signal_number : PROMPT_SIGNALS) sigaddset(&handler.sa_mask, signal_number);
        for (std::size_t i = 0; i < PROMPT_SIGNALS.size(); ++i) {
            sigaction(PROMPT_SIGNALS[i], nullptr, &prompt_state.actions_before[i]);
            // An ignored signal stays ignored: Ctrl-\ never ends anything.
            if (prompt_state.actions_before[i].sa_handler != SIG_IGN) sigaction(PROMPT_SIGNALS[i], &handler, nullptr);
        }
        tcsetattr(fd_, TCSANOW, &raw);
    }
    ~raw_keys() { restore(); }
    raw_keys(const raw_keys&) = delete;
    raw_keys& operator=(const raw_keys&) = delete;

    void restore() {
        if (!active_) return;
        tcsetattr(fd_, TCSANOW, &saved_);
        for (std::size_t i = 0; i < PROMPT_SIGNALS.size(); ++i)
            sigaction(PROMPT_SIGNALS[i], &prompt_state.actions_before[i], nullptr);
        active_ = false;
    }

private:
    int fd_;
    termios saved_{};
    bool active_;
};

int next_byte(int fd) {
    unsigned char byte = 0;
    ssize_t got = 0;
    do got = read(fd, &byte, 1);
    while (got == -1 && errno == EINTR);
    return got == 1 ? byte : END_OF_INPUT;
}

bool ends_password(int key) {
    return key == END_OF_INPUT || key == '\r' || key == '\n' || key == CTRL_D || key == CTRL_Z;
}

class controlling_terminal {
public:
    controlling_terminal() : fd_(open("/dev/tty", O_RDONLY | O_CLOEXEC)) {}
    ~controlling_terminal() {
        if (fd_ != -1) close(fd_);
    }
    controlling_terminal(const controlling_terminal&) = delete;
    controlling_terminal& operator=(const controlling_terminal&) = delete;

    int fd_or(int fallback) const { return fd_ != -1 ? fd_ : fallback; }

private:
    int fd_;
};

}  // namespace

int current_user_id() { return GAME_USER_ID; }

const char* user_name(int id) {
    static char name[NAME_SIZE];
    copy_text(name, id == GAME_USER_ID ? own_user_name().c_str() : "someone", sizeof name);
    return name;
}

const char* home_folder_text() {
    static char folder[HOME_SIZE + 1];
    copy_text(folder, home_folder().c_str(), HOME_SIZE);
    const std::size_t length = std::strlen(folder);
    if (length > 0 && folder[length - 1] != SEPARATOR) {
        folder[length] = SEPARATOR;
        folder[length + 1] = '\0';
    }
    return folder;
}

const char* options_file_folder() {
    static char folder[OPTIONS_FOLDER_SIZE];
    const char* chosen = hosted_files_folder();
    if (chosen == nullptr) chosen = non_empty_variable("APPDATA");
    if (chosen == nullptr) chosen = non_empty_variable("XDG_CONFIG_HOME");
    const std::string text = chosen != nullptr ? std::string(chosen) : std::string(home_folder_text()) + ".config";
    copy_text(folder, text.c_str(), sizeof folder);
    strip_trailing_separators(folder);
    return folder;
}

const char* shell_path() {
    static char path[SHELL_PATH_SIZE];
    const char* chosen = non_empty_variable("COMSPEC");
    if (chosen == nullptr) chosen = non_empty_variable("SHELL");
    copy_text(path, chosen != nullptr ? chosen : DEFAULT_SHELL, sizeof path);
    return path;
}

bool run_shell() {
    if (playback_running()) return true;
    const char* program = shell_path();
    int report[2];
    if (pipe2(report, O_CLOEXEC) == -1) return false;
    // What the game printed last must come before the shell's own output.
    std::fflush(stdout);
    const keyboard_signals_held signals;
    const pid_t child = fork();
    if (child == 0) become_shell(program, report[1]);
    close(report[1]);
    bool started = false;
    if (child > 0) {
        started = child_started(report[0]);
        wait_for(child);
    }
    close(report[0]);
    return started;
}

void pause_ms(int milliseconds) {
    if (milliseconds <= 0) return;
    timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) == -1 && errno == EINTR) {
    }
}

int create_new_file(const std::string& stem, const char* suffix, int tries, std::string& path) {
    for (int copy = 1; copy <= tries; ++copy) {
        path = copy == 1 ? stem + suffix : stem + "-" + std::to_string(copy) + suffix;
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

const char* read_password_from(int fd, const char* prompt) {
    static char password[PASSWORD_LENGTH + 1];
    std::fflush(stdout);
    if (std::fputs(prompt, stderr) == EOF || std::fflush(stderr) == EOF) return nullptr;

    raw_keys keys(fd);
    std::size_t stored = 0;
    std::size_t beyond = 0;
    for (int key = next_byte(fd); !ends_password(key); key = next_byte(fd)) {
        if (key == CTRL_C) {
            keys.restore();
            end_process(1);
        }
        if (key == BACKSPACE || key == DELETE) {
            if (beyond > 0) {
                --beyond;
            } else if (stored > 0) {
                --stored;
            }
        } else if (stored < PASSWORD_LENGTH) {
            password[stored++] = static_cast<char>(key);
        } else {
            ++beyond;
        }
    }
    keys.restore();

    password[stored] = '\0';
    std::fputs("\n", stderr);
    return password;
}

const char* read_password(const char* prompt) {
    const controlling_terminal terminal;
    return read_password_from(terminal.fd_or(STDIN_FILENO), prompt);
}

void ignore_signals() {
    for (int signal_number : IGNORED_SIGNALS) std::signal(signal_number, SIG_IGN);
}
