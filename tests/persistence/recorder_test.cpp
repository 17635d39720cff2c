// The recorder's file when the world under it changes: a disk that fills
// leaves it on its last whole line, a folder removed in mid-game is noticed,
// and each is told once on the message line.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "persistence/recorder.h"
#include "persistence/recording_format.h"
#include "persistence/working_folder.h"
#include "platform/input_points.h"
#include "support/game_fixture.h"

namespace {

constexpr int32_t DUNGEON = 4242;
constexpr const char* FOLDER_GONE = "The recording cannot be written: No such file or directory";

std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The keys a recording holds, or -1 when it does not read back whole.
int whole_keys_in(const std::string& text) {
    recording_reader reader;
    reader.add_bytes(text.data(), text.size());
    recording_header header;
    if (reader.read_header(header) != read_result::done) return -1;
    input_record record;
    read_result result;
    while ((result = reader.read_record(record)) == read_result::done) {
    }
    return result == read_result::needs_more && reader.at_line_end() ? reader.keys_read() : -1;
}

// A file-size limit stands in for a full disk: a write across it puts in
// what fits, and the next one fails.
class file_size_limit {
public:
    explicit file_size_limit(rlim_t bytes) : handler_(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        set_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~file_size_limit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, handler_);
    }
    file_size_limit(const file_size_limit&) = delete;
    file_size_limit& operator=(const file_size_limit&) = delete;
    bool set() const { return set_; }

private:
    void (*handler_)(int);
    rlimit saved_{};
    bool set_ = false;
};

class recorder_test : public game_fixture {
protected:
    void SetUp() override {
        game_fixture::SetUp();
        start_new_game(DUNGEON);
        make_one_room_level();
    }
    void TearDown() override {
        stop_recording();
        listen_to_input(nullptr);
        unsetenv("GROLT_RECORD");
        game_fixture::TearDown();
    }

    working_folder folder;
};

TEST_F(recorder_test, a_full_disk_leaves_the_recording_on_its_last_whole_line) {
    const std::filesystem::path path = folder.path("game.rec");
    ASSERT_TRUE(record_to_file(path.c_str(), header_of_game(false)));
    const std::size_t header_size = file_text(path).size();
    // Room for the first key's line and a few bytes of the second's.
    const std::size_t room = header_size + 14;
    {
        const file_size_limit full(room);
        ASSERT_TRUE(full.set());
        play("hl");
    }
    const std::string text = file_text(path);
    EXPECT_LT(text.size(), room);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << "the recording ends inside a line: " << text.substr(header_size);
    EXPECT_EQ(whole_keys_in(text), 1);
    EXPECT_NE(message_line().find("The recording cannot be written: File too large"), std::string::npos)
        << message_line();
    // Stopped and told once: the next keys neither write nor tell again.
    play("hl");
    EXPECT_EQ(file_text(path), text);
    EXPECT_EQ(message_line().find("ecording"), std::string::npos) << message_line();
}

TEST_F(recorder_test, a_recording_whose_folder_is_removed_in_mid_game_says_so_once) {
    const std::filesystem::path recordings = folder.path("recordings");
    std::filesystem::create_directory(recordings);
    setenv("GROLT_RECORD", recordings.c_str(), 1);
    start_recording(false);
    play("hl");
    ASSERT_EQ(std::distance(std::filesystem::directory_iterator(recordings), std::filesystem::directory_iterator()),
              1);
    const std::filesystem::path path = std::filesystem::directory_iterator(recordings)->path();
    EXPECT_EQ(whole_keys_in(file_text(path)), 2);
    EXPECT_EQ(message_line().find("ecording"), std::string::npos) << message_line();
    std::filesystem::remove_all(recordings);
    play("h");
    EXPECT_NE(message_line().find(FOLDER_GONE), std::string::npos) << message_line();
    play("lh");
    EXPECT_EQ(message_line().find("ecording"), std::string::npos) << message_line();
    EXPECT_FALSE(std::filesystem::exists(recordings));
}

}  // namespace
