#include "game_watchers.h"

namespace grolt_server {

void WatcherQueue::push(Frame frame) {
  if (behind_) return;
  // A frame into an empty queue is always taken, so that a screen larger
  // than the bound still reaches the watcher.
  if (!frames_.empty() && bytes_ + frame.data.size() > max_bytes_) {
    forget_waiting();
    behind_ = true;
    return;
  }
  bytes_ += frame.data.size();
  frames_.push_back(std::move(frame));
}

void WatcherQueue::push_last(Frame frame) {
  behind_ = false;
  bytes_ += frame.data.size();
  frames_.push_back(std::move(frame));
}

void WatcherQueue::forget_waiting() {
  while (frames_.size() > (writing_ ? 1u : 0u)) {
    bytes_ -= frames_.back().data.size();
    frames_.pop_back();
  }
}

const WatcherQueue::Frame* WatcherQueue::start_writing() {
  if (writing_ || frames_.empty()) return nullptr;
  writing_ = true;
  return &frames_.front();
}

void WatcherQueue::written() {
  if (!writing_) return;
  writing_ = false;
  bytes_ -= frames_.front().data.size();
  frames_.pop_front();
}

bool WatcherQueue::ready_to_catch_up() {
  if (!behind_ || writing_ || !frames_.empty()) return false;
  behind_ = false;
  return true;
}

}  // namespace grolt_server
