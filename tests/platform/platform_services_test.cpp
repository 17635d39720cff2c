/*
 * Checks how the user's name, home folder, options folder and shell are found, how that shell is
 * run, and how pausing, ignoring signals and password input behave. The lookup tests set
 * environment variables on a fixture that puts them back afterwards; where the answer depends on
 * having no account, a forked child takes an unused user id and sends its answer through a pipe.
 * Shell and password tests exchange the standard streams at descriptor level, with small guard
 * objects that restore them when they go out of scope. A password test on a real terminal needs a
 * second thread, which types only after the reader has turned echo off.
 */
#include "platform/platform_services.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "core/process_exit.h"

namespace {

namespace fs = std::filesystem;

// A variable that a test changes must be listed here, since only these are saved and put back; one
// left out would leak into the tests that follow.
constexpr std::array<const char*, 8> VARIABLES = {"LOGNAME", "USERNAME", "USER",    "HOME",
                                                  "APPDATA", "XDG_CONFIG_HOME", "COMSPEC", "SHELL"};

// Sets a variable, or removes it for a null value.
void set_variable(const char* name, const char* value) {
    if (value != nullptr) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
}

// Every test starts from and returns to the environment it found.
class PlatformServices : public ::testing::Test {
protected:
    void SetUp() override {
        for (std::size_t i = 0; i < VARIABLES.size(); ++i) {
            // The value is copied because a later setenv may invalidate the pointer from getenv.
            // An unset variable leaves the optional empty, which keeps it apart from one set to an
            // empty text; the lookups treat the two differently.
            if (const char* value = std::getenv(VARIABLES[i])) saved_[i] = value;
        }
    }
    void TearDown() override {
        for (std::size_t i = 0; i < VARIABLES.size(); ++i)
            set_variable(VARIABLES[i], saved_[i] ? saved_[i]->c_str() : nullptr);
    }

private:
    std::array<std::optional<std::string>, VARIABLES.size()> saved_;
};

// Only the struct is copied. Its pw_name and pw_dir still point into storage that getpwuid may
// reuse, so read them before another account is looked up.
std::optional<passwd> own_account() {
    const passwd* entry = getpwuid(getuid());
    if (entry == nullptr) return std::nullopt;
    return *entry;
}

// Runs `probe` in a child process that has taken the user id of no account,
// and gives back what the probe returned; nothing when this process may not
// change its user id.
std::optional<std::string> without_account(const std::function<std::string()>& probe) {
    // This exit status is kept for "could not switch", so that the parent can tell it from a probe
    // that failed, which gives status 1.
    constexpr int CANNOT_CHANGE_USER = 3;
    // Only root may take an arbitrary user id, so other users get nothing before a child is even
    // made.
    if (geteuid() != 0) return std::nullopt;
    int out[2];
    if (pipe(out) != 0) return std::nullopt;
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        // The search starts at 54321 and steps over each id that has an account, so the child ends
        // up with one that has none.
        uid_t unused = 54321;
        while (getpwuid(unused) != nullptr) ++unused;
        // The group goes first, because after setuid the process has lost the right to change it.
        // The child leaves by _exit so that it neither runs the test runner's exit handlers nor
        // flushes its copied output buffers.
        if (setgid(unused) != 0 || setuid(unused) != 0) _exit(CANNOT_CHANGE_USER);
        const std::string text = probe();
        const bool sent = write(out[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        _exit(sent ? 0 : 1);
    }
    // The parent must close its own writing end; otherwise the read loop below would never see the
    // end of the input and would hang.
    close(out[1]);
    std::string text;
    char chunk[256];
    // The pipe is emptied before waitpid, so a child with a long answer cannot block on a full
    // pipe while the parent waits for it.
    for (ssize_t got; (got = read(out[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(got));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // An empty text is a valid answer, so "not possible here" is told by an empty optional
    // instead. Any other unclean ending counts as a test failure.
    if (WIFEXITED(status) && WEXITSTATUS(status) == CANNOT_CHANGE_USER) return std::nullopt;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the probe process failed";
    return text;
}

TEST_F(PlatformServices, UserNameTakesLognameWhenSet) {
    struct name_case {
        const char* logname;
        const char* username;
        const char* user;
        const char* expected;
    };
    // In the last case LOGNAME is set but empty: it still wins and gives an empty name, and "bob"
    // is not reached.
    constexpr name_case CASES[] = {
        {"alice", "bob", "carol", "alice"},
        {"alice", nullptr, nullptr, "alice"},
        {"", "bob", "carol", ""},
    };
    for (const name_case& c : CASES) {
        SCOPED_TRACE(std::string("LOGNAME=") + c.logname);
        set_variable("LOGNAME", c.logname);
        set_variable("USERNAME", c.username);
        set_variable("USER", c.user);
        EXPECT_STREQ(user_name(current_user_id()), c.expected);
    }
}

TEST_F(PlatformServices, UserNameIsCutTo79Characters) {
    const std::string long_name(100, 'n');
    set_variable("LOGNAME", long_name.c_str());
    // Of the 100 letters the first 79 remain. The std::string on the right makes this a comparison
    // of text, not of pointers.
    EXPECT_EQ(user_name(current_user_id()), long_name.substr(0, 79));
}

TEST_F(PlatformServices, OtherUsersAreSomeone) {
    set_variable("LOGNAME", "alice");
    // LOGNAME is set, so a lookup that ignored the id would answer "alice" for these.
    for (int id : {0, 41, current_user_id() + 1, -1}) {
        SCOPED_TRACE(id);
        EXPECT_STREQ(user_name(id), "someone");
    }
}

TEST_F(PlatformServices, AccountNameComesBeforeUsernameAndUser) {
    const std::optional<passwd> account = own_account();
    // The account step can only be seen when this user id has an entry with a name; otherwise the
    // search would go on to the variables.
    if (!account || account->pw_name[0] == '\0') GTEST_SKIP() << "this user id has no account name";
    set_variable("LOGNAME", nullptr);
    set_variable("USERNAME", "bob");
    set_variable("USER", "carol");
    EXPECT_EQ(user_name(current_user_id()), std::string(account->pw_name).substr(0, 79));
}

TEST_F(PlatformServices, UserNameWithoutAnAccountFallsBackToUsernameThenUser) {
    struct fallback_case {
        const char* username;
        const char* user;
        const char* expected;
    };
    // As with LOGNAME, an empty USERNAME counts as set and ends the search with an empty name.
    // Only a missing one lets USER be tried, and "nobody" comes last.
    constexpr fallback_case CASES[] = {
        {"bob", "carol", "bob"},
        {nullptr, "carol", "carol"},
        {"", "carol", ""},
        {nullptr, nullptr, "nobody"},
    };
    set_variable("LOGNAME", nullptr);
    for (const fallback_case& c : CASES) {
        SCOPED_TRACE(std::string("expecting ") + c.expected);
        set_variable("USERNAME", c.username);
        set_variable("USER", c.user);
        // The child inherits the variables set just above. The name is copied to a std::string
        // inside the child, since its memory is not shared with this process and only the text
        // sent through the pipe arrives.
        const std::optional<std::string> name = without_account([] { return std::string(user_name(current_user_id())); });
        if (!name) GTEST_SKIP() << "cannot take a user id without an account";
        EXPECT_EQ(*name, c.expected);
    }
}

TEST_F(PlatformServices, HomeFolderEndsInOneSeparatorUnlessEmpty) {
    struct home_case {
        std::string home;
        std::string expected;
    };
    // The result holds at most 260 characters with the separator: 300 letters are cut to 259 and
    // "/" is added. A home of 258 letters and "/" is 259 long, fits as it is and gets no second
    // separator. An empty home stays empty and does not become "/".
    const home_case CASES[] = {
        {"/home/ann", "/home/ann/"},
        {"/home/ann/", "/home/ann/"},
        {"/", "/"},
        {"", ""},
        {std::string(300, 'h'), std::string(259, 'h') + "/"},
        {std::string(258, 'h') + "/", std::string(258, 'h') + "/"},
    };
    for (const home_case& c : CASES) {
        SCOPED_TRACE("HOME=" + c.home);
        set_variable("HOME", c.home.c_str());
        EXPECT_EQ(home_folder_text(), c.expected);
    }
}

TEST_F(PlatformServices, HomeFolderWithoutHomeIsTheAccountsFolder) {
    const std::optional<passwd> account = own_account();
    if (!account || account->pw_dir[0] == '\0') GTEST_SKIP() << "this user id has no home folder";
    set_variable("HOME", nullptr);
    std::string expected = account->pw_dir;
    // Calling back() needs a non-empty text, which the skip above ensures.
    if (expected.back() != '/') expected += '/';
    EXPECT_EQ(home_folder_text(), expected);
}

TEST_F(PlatformServices, HomeFolderWithoutHomeOrAccountIsEmpty) {
    set_variable("HOME", nullptr);
    const std::optional<std::string> folder = without_account([] { return std::string(home_folder_text()); });
    if (!folder) GTEST_SKIP() << "cannot take a user id without an account";
    // The empty text is the real answer from the child; only a missing optional skips the test.
    EXPECT_EQ(*folder, "");
}

TEST_F(PlatformServices, OptionsFolderPrefersAppdataThenXdgThenHome) {
    struct folder_case {
        const char* appdata;
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // Here an empty variable counts as unset, unlike LOGNAME, so two empty ones lead on to the
    // home folder. All trailing separators go, as "/x//" gives "/x". With an empty home the result
    // is the relative ".config", without a leading separator.
    constexpr folder_case CASES[] = {
        {"/a/b", "/x", "/h", "/a/b"},
        {"/a/b/", "/x", "/h", "/a/b"},
        {nullptr, "/x//", "/h", "/x"},
        {"", "", "/h", "/h/.config"},
        {nullptr, nullptr, "/h/", "/h/.config"},
        {nullptr, nullptr, "", ".config"},
    };
    for (const folder_case& c : CASES) {
        SCOPED_TRACE(std::string("expecting ") + c.expected);
        set_variable("APPDATA", c.appdata);
        set_variable("XDG_CONFIG_HOME", c.xdg);
        set_variable("HOME", c.home);
        EXPECT_STREQ(options_file_folder(), c.expected);
    }
}

TEST_F(PlatformServices, OptionsFolderIsCutToItsBuffer) {
    const std::string long_folder = "/" + std::string(400, 'd');
    set_variable("APPDATA", long_folder.c_str());
    // The value is 401 characters long with its slash; the slash and the first 254 letters remain.
    EXPECT_EQ(options_file_folder(), long_folder.substr(0, 255));
}

TEST_F(PlatformServices, ShellPathPrefersComspecThenShell) {
    struct shell_case {
        const char* comspec;
        const char* shell;
        const char* expected;
    };
    // An empty COMSPEC is passed over in favour of SHELL, and with neither set the answer is
    // "/bin/sh".
    constexpr shell_case CASES[] = {
        {"/c/command", "/bin/zsh", "/c/command"},
        {nullptr, "/bin/zsh", "/bin/zsh"},
        {"", "/bin/zsh", "/bin/zsh"},
        {nullptr, nullptr, "/bin/sh"},
    };
    for (const shell_case& c : CASES) {
        SCOPED_TRACE(std::string("expecting ") + c.expected);
        set_variable("COMSPEC", c.comspec);
        set_variable("SHELL", c.shell);
        EXPECT_STREQ(shell_path(), c.expected);
    }
}

TEST_F(PlatformServices, ShellPathIsCutTo260Characters) {
    const std::string long_path = "/" + std::string(300, 's');
    set_variable("COMSPEC", nullptr);
    set_variable("SHELL", long_path.c_str());
    // From 301 characters the first 260 remain, the leading slash among them.
    EXPECT_EQ(shell_path(), long_path.substr(0, 260));
}

// Owns a temporary folder with a unique name and removes it with all it holds. Copying is
// disabled, because two owners would both remove the same folder.
class scratch_folder {
public:
    // Under TMPDIR when it is set, as every temporary file should be.
    scratch_folder() {
        std::string pattern = (fs::temp_directory_path() / "grolt-platform-XXXXXX").string();
        // mkdtemp writes the name it chose into the pattern itself, so the pattern is the path
        // after a success. On failure the path stays empty, and the destructor then removes
        // nothing.
        path_ = mkdtemp(pattern.data()) != nullptr ? pattern : "";
    }
    ~scratch_folder() {
        if (!path_.empty()) fs::remove_all(path_);
    }
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;

    std::string file(const char* name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A file that cannot be opened reads as an empty text, so a marker that was never written shows up
// as a failed comparison.
std::string contents_of(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_script(const std::string& path, const std::string& body) {
    // The unnamed stream is closed at the end of this statement. The script is thus complete and
    // no longer open for writing when it is started.
    std::ofstream(path) << "#!/bin/sh\n" << body;
    chmod(path.c_str(), 0755);
}

// Gives the standard input the text, and gives the old one back at the end.
class standard_input_from {
public:
    explicit standard_input_from(const std::string& text) : saved_(dup(STDIN_FILENO)) {
        int feed[2];
        if (pipe(feed) != 0) return;
        // Nobody reads yet while this writes, so the text must fit into the pipe's buffer. Closing
        // the writing end afterwards lets the reader see the end of the input after the last byte.
        const bool written = write(feed[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        EXPECT_TRUE(written);
        close(feed[1]);
        dup2(feed[0], STDIN_FILENO);
        close(feed[0]);
    }
    ~standard_input_from() {
        dup2(saved_, STDIN_FILENO);
        close(saved_);
    }
    standard_input_from(const standard_input_from&) = delete;
    standard_input_from& operator=(const standard_input_from&) = delete;

private:
    int saved_;
};

TEST_F(PlatformServices, RunShellRunsTheShellAndWaitsForIt) {
    const scratch_folder folder;
    const std::string marker = folder.file("marker");
    // The delay makes waiting visible: a run_shell that returned early would find no marker yet.
    write_script(folder.file("shell.sh"), "sleep 0.2\necho ran > '" + marker + "'\n");
    set_variable("COMSPEC", nullptr);
    set_variable("SHELL", folder.file("shell.sh").c_str());
    EXPECT_TRUE(run_shell());
    EXPECT_EQ(contents_of(marker), "ran\n");
}

// The commands print $0, which for a shell reading its standard input is the name it was started
// under. The marker therefore shows the zeroth argument that run_shell passed.
TEST_F(PlatformServices, RunShellNamesTheShellShell) {
    const scratch_folder folder;
    const std::string marker = folder.file("argument");
    set_variable("COMSPEC", nullptr);
    set_variable("SHELL", "/bin/sh");
    // With no arguments the shell reads its commands from the standard input.
    const standard_input_from commands("printf '%s' \"$0\" > '" + marker + "'\n");
    EXPECT_TRUE(run_shell());
    EXPECT_EQ(contents_of(marker), "shell");
}

TEST_F(PlatformServices, RunShellFailsAtOnceForAShellThatCannotStart) {
    const scratch_folder folder;
    struct program_case {
        std::string program;
        bool started;
    };
    // A program that starts and then exits with a failure, as /bin/false does, still counts as
    // started. Only a path that cannot be executed, one that is missing or a folder, gives false.
    const program_case CASES[] = {
        {"/bin/false", true},
        {folder.file("missing"), false},
        {folder.path(), false},
    };
    set_variable("COMSPEC", nullptr);
    for (const program_case& c : CASES) {
        SCOPED_TRACE(c.program);
        set_variable("SHELL", c.program.c_str());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(run_shell(), c.started);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    }
}

// A signal handler may only write to a variable of this kind while the normal flow reads it.
volatile std::sig_atomic_t interrupted = 0;
void note_interrupt(int) { interrupted = 1; }

TEST_F(PlatformServices, RunShellLeavesKeyboardInterruptsToTheShell) {
    const scratch_folder folder;
    // $PPID is the process that started the script, so the interrupt goes to the caller of
    // run_shell. The short sleep keeps the script alive, and the caller waiting, while the signal
    // arrives.
    write_script(folder.file("shell.sh"), "kill -INT $PPID\nsleep 0.1\n");
    set_variable("COMSPEC", nullptr);
    set_variable("SHELL", folder.file("shell.sh").c_str());
    const auto previous = std::signal(SIGINT, note_interrupt);
    interrupted = 0;
    EXPECT_TRUE(run_shell());
    EXPECT_EQ(interrupted, 0);
    // std::signal returns the handler it replaces. This one call therefore ends the test's own
    // handling and shows that run_shell had put note_interrupt back.
    const auto afterwards = std::signal(SIGINT, previous);
    EXPECT_EQ(afterwards, &note_interrupt);
}

TEST(PauseMs, SleepsAtLeastThatLong) {
    const auto start = std::chrono::steady_clock::now();
    pause_ms(60);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));
}

TEST(IgnoreSignals, IgnoresEverySignalThatCouldStopASave) {
    constexpr std::array<int, 8> SIGNALS = {SIGABRT, SIGFPE, SIGILL, SIGINT, SIGSEGV, SIGTERM, SIGHUP, SIGXCPU};
    std::array<struct sigaction, SIGNALS.size()> saved{};
    // With a null new action sigaction only reads. All the old actions are read before
    // ignore_signals replaces them.
    for (std::size_t i = 0; i < SIGNALS.size(); ++i) sigaction(SIGNALS[i], nullptr, &saved[i]);
    ignore_signals();
    for (std::size_t i = 0; i < SIGNALS.size(); ++i) {
        struct sigaction now {};
        sigaction(SIGNALS[i], nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_IGN) << strsignal(SIGNALS[i]);
        // Each action is put back right after its check, so that later tests can again be
        // interrupted or crash in the usual way.
        sigaction(SIGNALS[i], &saved[i], nullptr);
    }
}

// Collects what is written to the standard error stream meanwhile.
class standard_error_capture {
public:
    standard_error_capture() : saved_(dup(STDERR_FILENO)), file_(std::tmpfile()) {
        // Text already waiting in the buffer is flushed while the descriptor still leads to the
        // real stream, so it does not end up in the capture.
        std::fflush(stderr);
        dup2(fileno(file_), STDERR_FILENO);
    }
    ~standard_error_capture() {
        restore();
        std::fclose(file_);
    }
    standard_error_capture(const standard_error_capture&) = delete;
    standard_error_capture& operator=(const standard_error_capture&) = delete;

    // Reading ends the capture: restore() first flushes what is still buffered into the file, and
    // the file is then read from its start. Anything written later goes to the real stream.
    std::string text() {
        restore();
        std::rewind(file_);
        std::string written;
        for (int c; (c = std::fgetc(file_)) != EOF;) written += static_cast<char>(c);
        return written;
    }

private:
    void restore() {
        // A value of -1 marks the stream as already given back, so the destructor can run after
        // text() without closing a descriptor twice.
        if (saved_ == -1) return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }
    int saved_;
    std::FILE* file_;
};

// A pipe holding `keys`, its writing end closed, read as a password.
std::string password_from_pipe(const std::string& keys, const char* prompt = "") {
    int feed[2];
    if (pipe(feed) != 0) return "(no pipe)";
    // The keys are written before anyone reads, so they must fit into the pipe's buffer.
    const bool written = write(feed[1], keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
    EXPECT_TRUE(written);
    close(feed[1]);
    const char* typed = read_password_from(feed[0], prompt);
    close(feed[0]);
    // A std::string cannot be made from a null pointer, so null becomes a visible text that a
    // comparison will show.
    return typed != nullptr ? typed : "(null)";
}

TEST(ReadPassword, KeysMakeThePassword) {
    struct keys_case {
        std::string keys;
        std::string expected;
    };
    // Erasing works on more than the eight characters that are kept: ten letters less three leave
    // seven, and twelve less one are then cut to "abcdefgh". Erasing an empty line does nothing,
    // and the end of the input ends the password like a line end. Some literals are split because
    // "c" and "d" are hex digits and would be read as part of the escape before them.
    const keys_case CASES[] = {
        {"abcdefghij\b\b\b\r", "abcdefg"},
        {"abcdefghijkl\x7f\r", "abcdefgh"},
        {"abc\x7f", "ab"},
        {"\x7f\bxy\r", "xy"},
        {"ab\x04" "cd\r", "ab"},
        {"ab\x1a" "cd\r", "ab"},
        {"ab\ncd\r", "ab"},
        {"\x1b[A\r", "\x1b[A"},
        {"", ""},
    };
    standard_error_capture quiet;
    for (const keys_case& c : CASES) {
        SCOPED_TRACE(::testing::PrintToString(c.keys));
        EXPECT_EQ(password_from_pipe(c.keys), c.expected);
    }
}

TEST(ReadPassword, OnlyThePromptAndALineEndAreWritten) {
    standard_error_capture captured;
    EXPECT_EQ(password_from_pipe("secret\r", "Password: "), "secret");
    // The password itself must not appear, only the prompt and one line end after the input is
    // done.
    EXPECT_EQ(captured.text(), "Password: \n");
}

TEST(ReadPassword, PromptThatCannotBeWrittenGivesNull) {
    // The descriptor is open for reading only, so writing the prompt through it fails although the
    // file exists.
    const int unwritable = open("/dev/null", O_RDONLY);
    const int saved = dup(STDERR_FILENO);
    dup2(unwritable, STDERR_FILENO);
    int feed[2];
    ASSERT_EQ(pipe(feed), 0);
    close(feed[1]);
    const char* typed = read_password_from(feed[0], "Password: ");
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(unwritable);
    close(feed[0]);
    // The failed write leaves the error mark on stderr, which would otherwise stay set for the
    // tests that follow.
    std::clearerr(stderr);
    EXPECT_EQ(typed, nullptr);
}

TEST(ReadPassword, CtrlCEndsTheProgramWithStatusOne) {
    standard_error_capture quiet;
    // While this is on, ending the program arrives as a process_ending exception, whose status can
    // be checked. If the read returned normally, the status would stay -1 and the test would fail.
    catch_process_endings(true);
    int status = -1;
    try {
        password_from_pipe("ab\x03" "cd\r");
    } catch (const process_ending& ending) {
        status = ending.status;
    }
    catch_process_endings(false);
    EXPECT_EQ(status, 1);
}

// A pseudo-terminal whose keyboard side the test types on.
class pseudo_terminal {
public:
    // O_NOCTTY keeps the new terminal from becoming the test runner's controlling terminal.
    pseudo_terminal() : keyboard_(posix_openpt(O_RDWR | O_NOCTTY)) {
        // An early return leaves terminal_ at -1, which ready() reports; the destructor still
        // closes the keyboard side if it was opened.
        if (keyboard_ == -1 || grantpt(keyboard_) != 0 || unlockpt(keyboard_) != 0) return;
        terminal_ = open(ptsname(keyboard_), O_RDWR | O_NOCTTY);
    }
    ~pseudo_terminal() {
        if (terminal_ != -1) close(terminal_);
        hang_up();
    }
    pseudo_terminal(const pseudo_terminal&) = delete;
    pseudo_terminal& operator=(const pseudo_terminal&) = delete;

    bool ready() const { return terminal_ != -1; }
    int terminal() const { return terminal_; }

    tcflag_t local_modes() const {
        termios modes{};
        tcgetattr(terminal_, &modes);
        return modes.c_lflag;
    }

    // Types the keys once the reader has turned echo off, and hangs up if the
    // reader has not finished in time, so that a failing test cannot hang.
    std::thread type_when_unechoed(std::string keys, std::shared_future<void> finished) {
        // The thread uses this object, so it must be joined before the object goes. Keys typed
        // before echo is off would be echoed, hence the wait; after five seconds they are typed
        // anyway. Closing the keyboard side later wakes a reader that is still blocked.
        return std::thread([this, keys, finished] {
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while ((local_modes() & ECHO) != 0 && std::chrono::steady_clock::now() < give_up)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const bool written = write(keyboard_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
            EXPECT_TRUE(written);
            if (finished.wait_for(std::chrono::seconds(5)) != std::future_status::ready) hang_up();
        });
    }

    // Waits up to 200 milliseconds. The prompt goes to standard error, so anything readable on the
    // keyboard side would be an echo.
    bool anything_echoed() const {
        pollfd wanted{keyboard_, POLLIN, 0};
        return poll(&wanted, 1, 200) > 0;
    }

private:
    void hang_up() {
        if (keyboard_ != -1) close(keyboard_);
        keyboard_ = -1;
    }
    int keyboard_;
    int terminal_ = -1;
};

TEST(ReadPassword, TerminalDoesNotEchoAndGetsItsModesBack) {
    pseudo_terminal pty;
    ASSERT_TRUE(pty.ready());
    const tcflag_t before = pty.local_modes();
    // If echo were off from the start, the typist would not wait and the test would show nothing
    // about turning it off.
    ASSERT_NE(before & ECHO, 0u);
    standard_error_capture quiet;
    std::promise<void> finished;
    std::thread typist = pty.type_when_unechoed("secret\r", finished.get_future().share());
    const std::string typed = read_password_from(pty.terminal(), "Password: ");
    // This must come before the join. Otherwise the typist would wait its full five seconds and
    // then hang up the terminal whose modes are checked below.
    finished.set_value();
    typist.join();
    EXPECT_EQ(typed, "secret");
    EXPECT_EQ(pty.local_modes(), before);
    EXPECT_FALSE(pty.anything_echoed());
}

TEST(ReadPassword, CtrlCOnATerminalArrivesAsAKeyAndRestoresTheModes) {
    pseudo_terminal pty;
    ASSERT_TRUE(pty.ready());
    const tcflag_t before = pty.local_modes();
    standard_error_capture quiet;
    std::promise<void> finished;
    // No line end follows the key, so Ctrl-C alone must end the read. Its modes are compared
    // afterwards to show that they were restored although an exception left the function.
    std::thread typist = pty.type_when_unechoed("ab\x03", finished.get_future().share());
    catch_process_endings(true);
    int status = -1;
    try {
        read_password_from(pty.terminal(), "Password: ");
    } catch (const process_ending& ending) {
        status = ending.status;
    }
    catch_process_endings(false);
    finished.set_value();
    typist.join();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(pty.local_modes(), before);
}

}  // namespace
