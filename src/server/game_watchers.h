// What a watcher's socket has yet to send. The game's output goes to every
// watcher as it comes; one that does not read it falls behind, and instead
// of keeping its backlog (or slowing the game) the host forgets it and
// later sends that watcher the whole screen again.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace grolt_server {

class WatcherQueue {
 public:
  struct Frame {
    bool binary = false;
    std::string data;
  };

  explicit WatcherQueue(std::size_t max_bytes) : max_bytes_(max_bytes) {}

  // A frame to send. When the frames queued would hold more than the
  // bound, they are forgotten (not the one being written) and the queue is
  // behind. Nothing is queued while it is behind: what comes then is in the
  // screen the watcher is caught up with.
  void push(Frame frame);
  // The last frame (an ending) is queued however full or far behind the
  // queue is.
  void push_last(Frame frame);

  // The next frame to write, which stays queued until written() says so.
  // Null when none waits or one is being written.
  const Frame* start_writing();
  void written();

  // Behind, and nothing left to write: time to send the screen again. The
  // queue takes frames once more from here.
  bool ready_to_catch_up();

  bool empty() const { return frames_.empty(); }
  bool behind() const { return behind_; }
  bool writing() const { return writing_; }
  std::size_t waiting_bytes() const { return bytes_; }

 private:
  void forget_waiting();

  std::size_t max_bytes_;
  std::deque<Frame> frames_;
  std::size_t bytes_ = 0;
  bool writing_ = false;
  bool behind_ = false;
};

}  // namespace grolt_server
