// What curses sends to the terminal, write by write. Curses writes into one
// end of a packet socket, which keeps every write apart, so both the bytes and
// the number of writes can be read back.
#pragma once

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

class terminal_output {
public:
    terminal_output();
    ~terminal_output();
    terminal_output(const terminal_output&) = delete;
    terminal_output& operator=(const terminal_output&) = delete;

    // The stream to hand curses as its output.
    std::FILE* stream() const { return stream_; }
    // Takes in what has been written so far, without waiting. A write has
    // arrived once it returned, so this counts every one made before.
    void collect();
    // Takes in everything until the stream is closed; for a thread of its
    // own, while the writer may call collect() to catch up.
    void collect_until_closed();
    void close_stream();

    long writes() const { return writes_; }
    long bytes() const { return bytes_; }
    // Everything received, when keeping it was asked for.
    const std::string& received() const { return received_; }
    void keep_bytes(bool on) { keeping_ = on; }

private:
    bool receive();

    int read_fd_ = -1;
    std::FILE* stream_ = nullptr;
    std::atomic<long> writes_{0};
    std::atomic<long> bytes_{0};
    std::atomic<bool> closed_{false};
    std::mutex mutex_;
    bool keeping_ = false;
    std::string received_;
};
