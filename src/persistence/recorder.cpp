#include "persistence/recorder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/file_paths.h"
#include "core/game_state.h"
#include "core/text.h"
#include "display/message_line.h"
#include "display/screen.h"
#include "persistence/save_game.h"
#include "platform/hosted_mode.h"
#include "platform/input_points.h"
#include "platform/platform_services.h"
#include "platform/playback_switch.h"

namespace {

// Files of the same second and name get a number after them.
constexpr int SAME_NAME_LIMIT = 100;

int recording_fd = -1;
std::chrono::steady_clock::time_point last_input;
// Checks for an interrupt between turns since the last record.
int32_t checks_since_record = 0;
// A write that failed is told once, at the next point where a message may
// be shown.
bool failure_to_tell = false;
int failure_errno = 0;

void tell_failure(int error) {
    msg_column = 0;
    show_message("the recording cannot be written: %s", std::strerror(error));
}

uint32_t milliseconds_since_last_input() {
    auto now = std::chrono::steady_clock::now();
    auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(now - last_input).count();
    last_input = now;
    return static_cast<uint32_t>(gap < 0 ? 0 : gap > LONGEST_DELAY_MS ? LONGEST_DELAY_MS : gap);
}

// The bytes of whole lines in the file.
off_t recorded_size = 0;

// Lines go in whole or not at all: what a full disk let through of one is
// taken back, so the recording ends on its last whole line.
bool write_text(const std::string& text) {
    if (write_all(recording_fd, reinterpret_cast<const uint8_t*>(text.data()), text.size())) {
        recorded_size += static_cast<off_t>(text.size());
        return true;
    }
    const int error = errno;
    // Should even this fail, a playback stops at the cut line by itself.
    [[maybe_unused]] const int taken_back = ftruncate(recording_fd, recorded_size);
    errno = error;
    return false;
}

// A recording whose file or folder was removed would go on into a file no
// one can reach; one look at the open file tells.
bool file_still_there() {
    struct stat status {};
    if (fstat(recording_fd, &status) != 0) return false;
    if (status.st_nlink > 0) return true;
    errno = ENOENT;
    return false;
}

// Inputs taken before the recording's file is made (while the first level
// is built) wait here for the header.
std::string early_records;
bool started_early = false;

void write_record(record_kind kind, int value) {
    input_record record;
    record.kind = kind;
    record.delay_ms = milliseconds_since_last_input();
    record.value = value;
    record.checks = checks_since_record;
    checks_since_record = 0;
    if (recording_fd < 0) {
        early_records += record_line(record);
        return;
    }
    if (file_still_there() && write_text(record_line(record))) return;
    failure_errno = errno;
    failure_to_tell = true;
    stop_recording();
}

// While a password is typed its keys are kept only as MASKED_KEY; the keys
// that end the typing, or open the quit dialogue, stay what they were.
// The answer to a quit question asked in the middle is no part of the
// password either.
bool typing_secret = false;
bool answer_to_come = false;

int kept_form(int key) {
    constexpr int ESCAPE_KEY = 27;
    bool opens_question = key == 0 || key == 3;
    bool kept = opens_question || answer_to_come || key == '\n' || key == '\r' || key == ESCAPE_KEY;
    answer_to_come = opens_question;
    return typing_secret && !kept ? MASKED_KEY : key;
}

void hear_input(input_point point, int value) {
    switch (point) {
        case input_point::key: write_record(record_kind::key, kept_form(value)); break;
        case input_point::secret_typing: typing_secret = value != 0; break;
        case input_point::password_checked: write_record(record_kind::password_checked, value); break;
        case input_point::interrupt_check:
            if (value == static_cast<int>(interrupt_place::between_turns)) ++checks_since_record;
            break;
        case input_point::interrupt:
            answer_to_come = true;
            write_record(record_kind::interrupt, value);
            break;
        case input_point::pause: write_record(record_kind::pause, value); break;
        case input_point::busy_answer: write_record(record_kind::busy_answer, value); break;
        case input_point::shell_return: write_record(record_kind::shell_return, value); break;
        case input_point::file_found: write_record(record_kind::file_found, value); break;
        case input_point::save_written: write_record(record_kind::save_written, value); break;
        case input_point::options_written: write_record(record_kind::options_written, value); break;
        case input_point::name_checked: write_record(record_kind::name_checked, value); break;
        case input_point::clock: break;
    }
}

// The listener after a failed write: it tells the player between turns.
void hear_after_failure(input_point point, int value) {
    if (point != input_point::interrupt_check || value != static_cast<int>(interrupt_place::between_turns)) return;
    listen_to_input(nullptr);
    failure_to_tell = false;
    tell_failure(failure_errno);
}

// The folder GROLT_RECORD names; null for no recording.
const char* recording_folder() {
    const char* folder = std::getenv("GROLT_RECORD");
    if (playback_running() || folder == nullptr || folder[0] == '\0' || std::strcmp(folder, "-") == 0) return nullptr;
    return folder;
}

void listen_from_now() {
    early_records.clear();
    last_input = std::chrono::steady_clock::now();
    checks_since_record = 0;
    listen_to_input(hear_input);
}

}  // namespace

recording_header header_of_game(bool restored) {
    recording_header header;
    header.version = VERSION_TEXT;
    header.dungeon_number = game.dungeon_number;
    header.lines = screen_lines();
    header.cols = screen_cols();
    header.player_name = game.player_name;
    header.fruit_name = game.fruit_name;
    header.save_path = save_file_path;
    header.home_folder = home_folder_path();
    header.switches = {game.terse, game.flush, game.jump, game.step, game.askme, game.passgo};
    header.wizard = game.wizard_mode;
    header.hosted = hosted_mode();
    header.scored = !game.score_disabled;
    header.start_time = static_cast<int64_t>(std::time(nullptr));
    header.restored = restored;
    if (restored) {
        std::size_t size = 0;
        const uint8_t* bytes = restored_file_bytes(size);
        header.save_copy.assign(bytes, bytes + size);
        header.restored = size > 0;
    }
    return header;
}

std::string recording_file_name(int64_t start_time, const char* player_name) {
    std::time_t when = static_cast<std::time_t>(start_time);
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return std::string("grolt-") + stamp + "-" + file_name_part(player_name) + ".rec";
}

namespace {

// Records into the new file open at `fd`.
bool record_to_descriptor(int fd, const recording_header& header) {
    recording_fd = fd;
    recorded_size = 0;
    if (recording_fd < 0) return false;
    if (!write_text(header_text(header) + early_records)) {
        int error = errno;
        stop_recording();
        errno = error;
        return false;
    }
    // Without a start made before, the recording starts now.
    if (!started_early) listen_from_now();
    started_early = false;
    early_records.clear();
    failure_to_tell = false;
    listen_to_input(hear_input);
    return true;
}

}  // namespace

bool record_to_file(const char* path, const recording_header& header) {
    if (recording_fd >= 0) stop_recording();
    std::string made;
    return record_to_descriptor(create_new_file(path, "", 1, made), header);
}

void prepare_recording() {
    if (recording_folder() == nullptr) return;
    listen_from_now();
    started_early = true;
}

void start_recording(bool restored) {
    const char* folder = recording_folder();
    if (folder == nullptr) return;
    recording_header header = header_of_game(restored);
    std::string base = recording_file_name(header.start_time, game.player_name);
    std::string stem = std::string(folder) + "/" + base.substr(0, base.size() - 4);
    if (recording_fd >= 0) stop_recording();
    std::string path;
    if (record_to_descriptor(create_new_file(stem, ".rec", SAME_NAME_LIMIT, path), header)) return;
    int error = errno;
    started_early = false;
    listen_to_input(nullptr);
    tell_failure(error);
}

void stop_recording() {
    if (recording_fd >= 0) close(recording_fd);
    recording_fd = -1;
    listen_to_input(failure_to_tell ? hear_after_failure : nullptr);
}
