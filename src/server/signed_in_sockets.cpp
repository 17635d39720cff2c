/*
 * Keeps the open sockets in a map keyed by a counter and calls the endings of those whose session
 * is over. add returns a Place whose destructor erases the entry; it holds the map weakly, so it
 * may be destroyed after the list.
 */
#include "signed_in_sockets.h"

#include <vector>

namespace grolt_server {

SignedInSockets::Place::~Place() {
  // A moved-from Place has an empty weak_ptr, so its destructor leaves the entry alone.
  if (std::shared_ptr<Sockets> sockets = sockets_.lock()) sockets->erase(key_);
}

SignedInSockets::Place SignedInSockets::add(std::int64_t account_id, std::string token_hash, Ending end) {
  std::uint64_t key = next_key_++;
  sockets_->emplace(key, Socket{account_id, std::move(token_hash), std::move(end)});
  return Place(sockets_, key);
}

void SignedInSockets::end_session(std::string_view token_hash) {
  end_where([token_hash](const Socket& socket) { return socket.token_hash == token_hash; });
}

void SignedInSockets::end_other_sessions(std::int64_t account_id, std::string_view kept_token_hash) {
  end_where([account_id, kept_token_hash](const Socket& socket) {
    return socket.account_id == account_id && socket.token_hash != kept_token_hash;
  });
}

void SignedInSockets::end_where(const std::function<bool(const Socket&)>& chosen) {
  std::vector<Ending> endings;
  for (auto it = sockets_->begin(); it != sockets_->end();) {
    if (chosen(it->second)) {
      // A later Place destructor then erases a key already gone, which does nothing.
      endings.push_back(std::move(it->second.end));
      it = sockets_->erase(it);
    } else {
      ++it;
    }
  }
  for (Ending& end : endings) {
    if (end) end();
  }
}

}  // namespace grolt_server
