// The play sockets open under each sign-in. Signing out, or a changed
// password, ends the sign-ins; the pages already playing under them end too,
// or a page left open on another machine would keep the game.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace grolt_server {

class SignedInSockets {
  struct Socket;
  using Sockets = std::map<std::uint64_t, Socket>;

 public:
  using Ending = std::function<void()>;

  // Holds a socket's place while it is open; leaving forgets it. A socket's
  // coroutine may outlive the list when the host stops.
  class Place {
   public:
    Place(std::weak_ptr<Sockets> sockets, std::uint64_t key) : sockets_(std::move(sockets)), key_(key) {}
    ~Place();
    Place(Place&&) = default;
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;
    Place& operator=(Place&&) = delete;

   private:
    std::weak_ptr<Sockets> sockets_;
    std::uint64_t key_;
  };

  // A socket of the account, opened with the session of that token hash;
  // `end` is called once if that session ends while the socket is open.
  [[nodiscard]] Place add(std::int64_t account_id, std::string token_hash, Ending end);
  void end_session(std::string_view token_hash);
  // Every socket of the account but those of the kept session.
  void end_other_sessions(std::int64_t account_id, std::string_view kept_token_hash);
  std::size_t open_count() const { return sockets_->size(); }

 private:
  struct Socket {
    std::int64_t account_id;
    std::string token_hash;
    Ending end;
  };

  // Ends the sockets chosen; an ending may close its socket at once, which
  // forgets it, so they are taken out before any is called.
  void end_where(const std::function<bool(const Socket&)>& chosen);

  std::shared_ptr<Sockets> sockets_ = std::make_shared<Sockets>();
  std::uint64_t next_key_ = 1;
};

}  // namespace grolt_server
